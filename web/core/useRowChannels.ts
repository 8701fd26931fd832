import { useMemo } from "react";
import type { IdMap } from "./idMap";
import type { Channel } from "./records";

/**
 * What message rows read of the conversations: their ids, names, kinds,
 * privacy, size and archiving, and the user's place in them (membership
 * gates the row menu, the role a poll's "Close poll").
 */
export function conversationIdentity(channels: IdMap<Channel>): string {
  return Object.values(channels)
    .map((c) =>
      [
        c.id,
        c.name ?? "",
        c.kind,
        c.isPrivate,
        c.memberCount ?? c.memberIds?.length ?? 0,
        c.archived,
        c.isMember,
        c.myRole ?? "",
      ].join("|"),
    )
    .join(",");
}

/**
 * The conversation map for the Row context: the previous map is kept while
 * the conversations' identity stays the same, so unread counters do not
 * re-render message rows.
 */
export function useRowChannels(channels: IdMap<Channel>): IdMap<Channel> {
  const identity = useMemo(() => conversationIdentity(channels), [channels]);
  // Recomputed only when the identity text changes.
  return useMemo(() => channels, [identity]);
}
