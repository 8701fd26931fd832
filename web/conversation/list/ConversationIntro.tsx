import { HashIcon, LockIcon } from "lucide-react";
import { own } from "../../core/idMap";
import type { Channel } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Avatar } from "../../shell/people/Avatar";
import { MascotView } from "../../ui/brand/MascotView";

/** The very beginning of a conversation, shown once its first message is loaded. */
export function ConversationIntro({ channel: c, name }: { channel: Channel; name: string }) {
  const { state } = useChat();
  const dm = c.kind === "dm";
  const other = dm ? c.memberIds.find((id) => id !== state.me) ?? state.me : null;
  return (
    <div className="bv-intro">
      <div className="bv-intro-art">
        {other ? <Avatar person={own(state.people, other)} name={name} size={56} /> : c.isPrivate ? <LockIcon aria-hidden="true" /> : <HashIcon aria-hidden="true" />}
        <MascotView mood={dm ? "hello" : "think"} className="bv-intro-mascot" />
      </div>
      <p className="bv-intro-kind">● {dm ? "Direct line" : "Channel start"}</p>
      <h3 className="bv-intro-title">
        {dm ? (
          <>
            This is <b>{name}</b>.
          </>
        ) : (
          <>
            Welcome to <b>#{name}</b>
          </>
        )}
      </h3>
      <p className="bv-intro-topic">{c.topic || (dm ? "The start of your conversation." : "The very beginning of this channel.")}</p>
    </div>
  );
}
