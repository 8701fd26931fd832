// The views the conversation brings in from other parts of the client, in
// one place so the list and composer name each by its role.

import type { OpenDialog } from "../shell/layout/dialogs";
import { PickTimeDialog as PickTimeDialogView } from "../shell/time/PickTimeDialog";

export type DialogOpener = (dialog: OpenDialog) => void;

export { Composer } from "./composer/Composer";
export { EmojiPicker } from "./composer/EmojiPicker";

export { CallCard } from "../shell/calls/CallCard";

export { PollCard } from "./cards/PollCard";
export { ForwardedCard } from "./cards/ForwardedCard";

export { ForwardDialog } from "./forward/ForwardDialog";

export { MessagePreviews } from "./links/MessagePreviews";

export { MessageFileView } from "./files/MessageFileView";

export { FilesAndLinksTab } from "./tab/FilesAndLinksTab";

export function PickTimeDialog({ confirmLabel, onClose, ...props }: {
  open: boolean;
  title: string;
  description: string;
  confirmLabel: string;
  clock24: boolean;
  onPick: (at: Date) => void;
  onClose: () => void;
}) {
  return <PickTimeDialogView {...props} confirm={confirmLabel} onOpenChange={(open) => !open && onClose()} />;
}

export { StatusBadge, StatusLine } from "../prefs/StatusViews";
