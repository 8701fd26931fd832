import { FileIcon, ForwardIcon } from "lucide-react";
import { own } from "../../core/idMap";
import type { ForwardedSummary, ForwardPayload, Message } from "../../core/records";
import { useRow } from "../../core/useRow";
import { Avatar } from "../../shell/people/Avatar";
import { Button } from "../../ui/primitives/button";
import { displayName, formatSize, relativeTime } from "../markup/formats";
import { renderMessageText } from "../markup/render";
import "./cards.css";

/** The forwarded copy a forward message carries, or null for any other message. */
export function forwardedOf(m: Message): ForwardedSummary | null {
  if (m.kind !== "forward") return null;
  return (m.payload as ForwardPayload | null)?.forwarded ?? null;
}

/** The copy inside a forward: who wrote it, where and when, and what. */
export function ForwardedCard({ m }: { m: Message }) {
  const { state, dispatch } = useRow();
  const f = forwardedOf(m);
  if (!f) return null;
  const sender = own(state.people, f.senderId);
  const source = own(state.channels, f.channelId);
  const text = renderMessageText(f.body, {
    me: state.me,
    people: state.people,
    channels: state.channels,
    onChannel: (id) => dispatch({ type: "open", id }),
  });
  return (
    <div className="bv-forward">
      <div className="bv-forward-head">
        <ForwardIcon aria-hidden="true" /> Forwarded
      </div>
      <div className="bv-forward-card">
        <div className="bv-forward-who">
          <Avatar person={sender} name={f.senderName} size={20} />
          <b>{displayName(sender?.name ?? f.senderName)}</b>
          <span className="bv-forward-where">
            {f.channelName ? `in #${f.channelName} · ` : ""}
            {relativeTime(f.createdAt)}
          </span>
        </div>
        {text.length > 0 && <div className="bv-forward-text">{text}</div>}
        {text.length === 0 && f.kind === "call" && <div className="bv-forward-text">A velmo on Google Meet</div>}
        {f.file && (
          <span className="bv-forward-file">
            <FileIcon aria-hidden="true" /> {f.file.name} {formatSize(f.file.size)}
          </span>
        )}
        {source && (
          <Button variant="ghost" size="xs" className="bv-forward-view" onClick={() => dispatch({ type: "open", id: f.channelId })}>
            View conversation
          </Button>
        )}
      </div>
    </div>
  );
}
