import { AtSignIcon, MessagesSquareIcon } from "lucide-react";
import { useEffect } from "react";
import { EmojiView } from "../../conversation/markup/EmojiView";
import { conversationName, relativeTime } from "../../conversation/markup/formats";
import { plainMessageText } from "../../conversation/markup/mentions";
import { own } from "../../core/idMap";
import type { ActivityItem } from "../../core/records";
import { useChat } from "../../core/useChat";
import { MascotView } from "../../ui/brand/MascotView";
import { Avatar } from "../people/Avatar";
import { LoadMore } from "../lists/LoadMore";
import type { OpenConversation } from "../layout/dialogs";
import { Spinner } from "../lists/Spinner";
import { useCursorPages } from "./useCursorPages";
import "./panes.css";

/** How often the shown list is read again from its first page. */
export const ACTIVITY_REFRESH_MS = 60_000;

export type ActivityListProps = { onOpen: OpenConversation; onUnavailable: () => void };

/** Mentions, replies to the user's threads and reactions to the user's messages. */
export function ActivityList({ onUnavailable }: ActivityListProps) {
  const { api } = useChat();
  const pages = useCursorPages<ActivityItem>((cursor) => api.activity(cursor));
  const { reload } = pages;

  useEffect(() => {
    const timer = setInterval(reload, ACTIVITY_REFRESH_MS);
    return () => clearInterval(timer);
  }, [reload]);

  const failed = pages.error !== null;
  useEffect(() => {
    if (failed) onUnavailable();
  }, [failed, onUnavailable]);

  if (failed) return null;
  if (pages.items === null) {
    return (
      <p className="bv-pane-note">
        <Spinner /> Loading
      </p>
    );
  }
  if (pages.items.length === 0) {
    return (
      <div className="bv-empty bv-empty-small">
        <MascotView mood="win" className="bv-empty-mascot" />
        <p>Nothing yet. Mentions, replies to your threads and reactions to your messages show up here.</p>
      </div>
    );
  }
  return (
    <div className="bv-activity">
      <ul className="bv-pane-list">
        {pages.items.map((item) => (
          <li key={item.id}>
            <ActivityRow item={item} />
          </li>
        ))}
      </ul>
      {pages.cursor !== null && <LoadMore key={pages.cursor} onMore={pages.more} loading={pages.loading} />}
    </div>
  );
}

/** Where it happened: a DM's name, "#channel", or "a conversation". */
function placeOf(channelId: string, state: ReturnType<typeof useChat>["state"]): string {
  const c = own(state.channels, channelId);
  if (!c) return "a conversation";
  return c.kind === "dm" ? conversationName(c, state.me, state.people) : `#${c.name}`;
}

/** "<name> mentioned you in <place>" and its kin. */
export function activityLine(kind: string, name: string, place: string): string {
  if (kind === "mention") return `${name} mentioned you in ${place}`;
  if (kind === "reply") return `${name} replied to your thread in ${place}`;
  return `${name} reacted to your message in ${place}`;
}

function ActivityIcon({ item }: { item: ActivityItem }) {
  if (item.kind === "mention") return <AtSignIcon aria-hidden="true" />;
  if (item.kind === "reply") return <MessagesSquareIcon aria-hidden="true" />;
  return item.emoji ? <EmojiView e={item.emoji} size={16} /> : null;
}

function ActivityRow({ item }: { item: ActivityItem }) {
  const { state, openMessage } = useChat();
  const m = item.message;
  const actor = own(state.people, item.userId);
  const name = actor?.name || (m?.senderId === item.userId ? m.sender?.name : "") || "Someone";
  const text = m?.body ? plainMessageText(m.body, state.people) : m?.file ? `📎 ${m.file.name}` : "";
  return (
    <button type="button" className="bv-pane-item bv-activity-item" data-kind={item.kind} onClick={() => m && openMessage(m.id)}>
      <span className="bv-activity-icon">
        <ActivityIcon item={item} />
      </span>
      <Avatar person={actor} name={name} size={28} />
      <span className="bv-activity-main">
        <span className="bv-activity-line">{activityLine(item.kind, name, m ? placeOf(m.channelId, state) : "a conversation")}</span>
        {text && <span className="bv-pane-item-line">{text}</span>}
      </span>
      <span className="bv-activity-when">{relativeTime(item.at)}</span>
    </button>
  );
}
