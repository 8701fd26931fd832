import { useEffect, useRef, useState } from "react";
import { owns } from "../../core/idMap";
import { useChat } from "../../core/useChat";
import { Dialog, DialogContent } from "../../ui/primitives/dialog";
import type { OpenDialog } from "./dialogs";
import {
  ChannelBrowser,
  ConversationDetails,
  DirectoryDialog,
  NewChannelDialog,
  NewMessageDialog,
  VelmoDialog,
} from "./slots";
import { Switcher } from "./Switcher";

export type DialogRouterProps = {
  dialog: OpenDialog;
  onClose: () => void;
  onOpen: (conversationId: string) => void;
};

/** Every dialog of the shell in one place; the switcher has its own palette. */
export function DialogRouter({ dialog, onClose, onOpen }: DialogRouterProps) {
  const { state } = useChat();
  // While a dialog closes, its content stays until it has gone.
  const [shown, setShown] = useState<OpenDialog>(dialog);
  useEffect(() => {
    if (dialog && dialog.kind !== "switch") setShown(dialog);
  }, [dialog]);

  // A dialog that opened a conversation leaves the focus to it (its
  // composer takes it); one closed without going anywhere gives the focus
  // back to the control that opened it.
  const went = useRef(false);
  useEffect(() => {
    if (dialog) went.current = false;
  }, [dialog]);
  const openFrom = (conversationId: string) => {
    went.current = true;
    onOpen(conversationId);
  };
  const leaveFocus = (event: Event) => {
    if (went.current) event.preventDefault();
  };

  const open = dialog !== null && dialog.kind !== "switch";
  const d = open ? dialog : shown;
  let content = null;
  let wide = false;
  if (d) {
    const props = { onClose, onOpen: openFrom };
    switch (d.kind) {
      case "create":
        content = <NewChannelDialog {...props} />;
        break;
      case "browse":
        content = <ChannelBrowser {...props} />;
        break;
      case "dm":
        content = <NewMessageDialog {...props} />;
        break;
      case "people":
        content = <DirectoryDialog {...props} />;
        break;
      case "details":
        if (owns(state.channels, d.channelId))
          content = <ConversationDetails key={d.channelId} {...props} channelId={d.channelId} start={d.start} />;
        break;
      case "velmo":
        wide = true;
        if (owns(state.channels, d.channelId)) content = <VelmoDialog channelId={d.channelId} onClose={onClose} />;
        break;
    }
  }
  return (
    <>
      <Switcher open={dialog?.kind === "switch"} onClose={onClose} onOpen={openFrom} onCloseAutoFocus={leaveFocus} />
      <Dialog open={open && content !== null} onOpenChange={(next) => !next && onClose()}>
        <DialogContent className="bv-dialog" data-kind={d?.kind} data-wide={wide ? "" : undefined} onCloseAutoFocus={leaveFocus}>
          {content}
        </DialogContent>
      </Dialog>
    </>
  );
}
