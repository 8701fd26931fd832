import { HashIcon, LockIcon } from "lucide-react";
import { conversationName } from "../../conversation/markup/formats";
import { own } from "../../core/idMap";
import { useChat } from "../../core/useChat";

/** The conversation's icon and name, or `unknown` when the store does not know it. */
export function ConversationLabel({ channelId, unknown = "conversation" }: { channelId: string; unknown?: string }) {
  const { state } = useChat();
  const c = own(state.channels, channelId);
  if (!c) return <span className="bv-conv-label">{unknown}</span>;
  const icon = c.kind === "dm" ? null : c.isPrivate ? <LockIcon aria-hidden="true" /> : <HashIcon aria-hidden="true" />;
  return (
    <span className="bv-conv-label" data-kind={c.kind}>
      {icon}
      <span className="bv-conv-label-name">{conversationName(c, state.me, state.people)}</span>
    </span>
  );
}
