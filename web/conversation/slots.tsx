// Views of the conversation that land with their own work. Each has its
// final props here and a plain stand-in until then; filling one means
// replacing its definition with a re-export.

import type { Message } from "../core/records";
import type { OpenDialog } from "../shell/dialogs";
import { PickTimeDialog as PickTimeDialogView } from "../shell/PickTimeDialog";

export type DialogOpener = (dialog: OpenDialog) => void;

export { Composer } from "./composer/Composer";
export { EmojiPicker } from "./composer/EmojiPicker";

export { CallCard } from "../shell/CallCard";

export function PollCard({ m }: { m: Message }) {
  return <div className="bv-poll-card">{(m.payload as { question?: string } | null)?.question ?? ""}</div>;
}

export function ForwardedCard(_: { m: Message }) {
  return null;
}

export function ForwardDialog(_: { message: Message; onClose: () => void }) {
  return null;
}

export function MessagePreviews(_: { m: Message }) {
  return null;
}

export function MessageFileView({ m }: { m: Message }) {
  return m.file ? <div className="bv-file-line">{m.file.name}</div> : null;
}

export function FilesAndLinksTab(_: { channelId: string; onJump: (messageId: string) => void }) {
  return null;
}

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

export { StatusLine } from "../prefs/StatusViews";
