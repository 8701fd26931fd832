import { useState } from "react";
import { useChat } from "../../core/useChat";
import { Button } from "../../ui/primitives/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../ui/primitives/dialog";
import { toast } from "../../ui/toast";
import { failureMessage, openDm } from "../people/openDm";
import { PeoplePicker } from "../people/PeoplePicker";
import type { DialogViewProps } from "../layout/dialogs";

/** The most people a group message takes besides the user. */
export const GROUP_MAX = 8;

export function NewMessageDialog({ onClose, onOpen }: DialogViewProps) {
  const { api, dispatch } = useChat();
  const [picked, setPicked] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);

  const open = async () => {
    setBusy(true);
    try {
      const id = await openDm(api, dispatch, picked);
      onOpen(id);
      onClose();
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not open it."));
      setBusy(false);
    }
  };

  return (
    <>
      <DialogHeader>
        <DialogTitle>New message</DialogTitle>
        <DialogDescription>One person for a DM, up to eight for a group — or just you, for notes to yourself.</DialogDescription>
      </DialogHeader>
      <PeoplePicker selected={picked} onChange={setPicked} />
      <DialogFooter>
        <Button variant="outline" onClick={onClose}>
          Cancel
        </Button>
        <Button disabled={busy || picked.length < 1 || picked.length > GROUP_MAX} onClick={() => void open()}>
          Open conversation
        </Button>
      </DialogFooter>
    </>
  );
}
