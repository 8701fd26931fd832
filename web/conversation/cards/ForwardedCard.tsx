import { FileIcon, ForwardIcon } from "lucide-react";
import { own } from "../../core/idMap";
import type { Message } from "../../core/records";
import { useRowPeople, useRowSelect, useRowServices } from "../../core/useRow";
import { Avatar } from "../../shell/people/Avatar";
import { Button } from "../../ui/primitives/button";
import { displayName, formatSize, relativeTime } from "../markup/formats";
import { renderMessageText } from "../markup/render";
import { peopleShown } from "../list/rowPeople";
import { forwardedOf } from "./forwarded";
import "./cards.css";

/** The copy inside a forward: who wrote it, where and when, and what. */
export function ForwardedCard({ m }: { m: Message }) {
  const { dispatch } = useRowServices();
  const me = useRowSelect((s) => s.me);
  const channels = useRowSelect((s) => s.channels);
  // The row names the forwarded text's sender and mentions among its people.
  const people = useRowPeople(peopleShown(m));
  const f = forwardedOf(m);
  if (!f) return null;
  const sender = own(people, f.senderId);
  const source = own(channels, f.channelId);
  const text = renderMessageText(f.body, {
    me,
    people,
    channels,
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
