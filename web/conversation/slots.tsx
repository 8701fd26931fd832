// Views of the conversation that land with their own work. Each has its
// final props here and a plain stand-in until then; filling one means
// replacing its definition with a re-export.

import type { CallPayload, Message } from "../core/records";

export type DialogOpener = (dialog: { kind: "details"; channelId: string } | { kind: "velmo"; channelId: string }) => void;

export { Composer } from "./composer/Composer";
export { EmojiPicker } from "./composer/EmojiPicker";

export function CallCard({ payload }: { m: Message; payload: CallPayload }) {
  return <div className="bv-call-card">📞 {payload.title}</div>;
}

export { PollCard } from "./cards/PollCard";
export { ForwardedCard } from "./cards/ForwardedCard";

export { ForwardDialog } from "./forward/ForwardDialog";

export { MessagePreviews } from "./links/MessagePreviews";

export { MessageFileView } from "./files/MessageFileView";

export { FilesAndLinksTab } from "./tab/FilesAndLinksTab";

export function PickTimeDialog(_: {
  open: boolean;
  title: string;
  description: string;
  confirmLabel: string;
  clock24: boolean;
  onPick: (at: Date) => void;
  onClose: () => void;
}) {
  return null;
}

export function StatusLine(_: { userId: string }) {
  return null;
}
