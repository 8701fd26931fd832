import { formatTime } from "../../conversation/markup/formats";
import { renderMessageText } from "../../conversation/markup/render";
import { own } from "../../core/idMap";
import type { Message } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Avatar } from "../people/Avatar";

/** The one line a list shows for a message: its text, its file, or that it forwards one. */
export function DigestText({ m, highlight }: { m: Pick<Message, "body" | "file" | "kind">; highlight?: string }) {
  const { state } = useChat();
  if (m.body) {
    return (
      <span className="bv-digest-text">
        {renderMessageText(m.body, { me: state.me, people: state.people, channels: state.channels, inline: true, highlight })}
      </span>
    );
  }
  if (m.file) return <span className="bv-digest-text">📎 {m.file.name}</span>;
  if (m.kind === "forward") return <span className="bv-digest-text">Forwarded a message</span>;
  return <span className="bv-digest-text" />;
}

export type MessageDigestProps = { m: Message; small?: boolean; withTime?: boolean; highlight?: string };

/** A message in a list: face, sender, time and one line of text. */
export function MessageDigest({ m, small = false, withTime = true, highlight }: MessageDigestProps) {
  const { state } = useChat();
  const person = own(state.people, m.senderId);
  const name = person?.name || m.sender?.name || "Someone";
  return (
    <span className="bv-digest" data-compact={small ? "" : undefined}>
      <Avatar person={person} name={name} size={small ? 20 : 26} />
      <span className="bv-digest-main">
        <span className="bv-digest-head">
          <b className="bv-digest-name">{name}</b>
          {withTime && <span className="bv-digest-time">{formatTime(m.createdAt)}</span>}
        </span>
        <DigestText m={m} highlight={highlight} />
      </span>
    </span>
  );
}
