// The counts and dots of the rail's buttons.

import type { ChatState } from "../../core/chatState";
import type { Channel } from "../../core/records";

export interface Badge {
  count: number;
  dot: boolean;
}

/** What a count badge reads: the number, "99+" above 99. */
export function badgeText(count: number): string {
  return count > 99 ? "99+" : String(count);
}

/** A conversation that counts for the badges: member, not archived, not muted. */
const counts = (c: Channel) => c.isMember && !c.archived && !c.muted;

export function railBadges(
  state: Pick<ChatState, "channels" | "activityUnread" | "activityMore">,
): { home: Badge; dms: Badge; activity: Badge } {
  const all = Object.values(state.channels);
  const counting = all.filter(counts);
  const mentions = counting.reduce((sum, c) => sum + (c.mentionCount > 0 ? c.mentionCount : 0), 0);
  let activity: number;
  if (state.activityMore) activity = 100;
  else if (typeof state.activityUnread === "number") activity = state.activityUnread;
  else activity = mentions;
  return {
    home: { count: 0, dot: all.some((c) => !c.archived && (c.threadUnreadCount ?? 0) > 0) },
    dms: { count: 0, dot: counting.some((c) => c.kind === "dm" && c.unreadCount > 0) },
    activity: { count: Math.max(0, activity), dot: counting.some((c) => c.unreadCount > 0) },
  };
}
