import type { IdMap } from "../../core/idMap";
import type { Channel } from "../../core/records";
import { unreadConversations } from "../../core/unreadConversations";

export const ALL_CAUGHT_UP = "Nothing new anywhere — all caught up";

/**
 * The conversation to open next with something new, or null when there is
 * none but the open one. `lastReached` stays in the list so repeated jumps
 * go round.
 */
export function nextWithNews(
  channels: IdMap<Channel>,
  active: string | null,
  lastReached: string | null,
  direction: 1 | -1,
): string | null {
  const list = unreadConversations(channels, lastReached);
  if (list.length === 0 || (list.length === 1 && list[0].id === active)) return null;
  const at = list.findIndex((c) => c.id === active);
  if (at < 0) return (direction === 1 ? list[0] : list[list.length - 1]).id;
  return list[(at + direction + list.length) % list.length].id;
}
