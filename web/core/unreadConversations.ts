import { conversationTime } from "./chatReducer";
import type { IdMap } from "./idMap";
import type { Channel } from "./records";

/**
 * Member conversations, neither muted nor archived, that have unread
 * messages or mentions or are the active one: most mentions first, then the
 * most recently moved.
 */
export function unreadConversations(channels: IdMap<Channel>, activeId: string | null): Channel[] {
  return Object.values(channels)
    .filter((c) => c.isMember && !c.muted && !c.archived && (c.unreadCount > 0 || c.mentionCount > 0 || c.id === activeId))
    .sort((a, b) => {
      const byMentions = (b.mentionCount ?? 0) - (a.mentionCount ?? 0);
      if (byMentions !== 0) return byMentions;
      const ta = conversationTime(a);
      const tb = conversationTime(b);
      return ta < tb ? 1 : ta > tb ? -1 : 0;
    });
}
