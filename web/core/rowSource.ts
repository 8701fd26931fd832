// What message rows read of an open workspace, as a source that each row
// subscribes to with its own selection: a change of people reaches only the
// rows that name those people, and a new unread count reaches none.

import type { ChatState } from "./chatState";
import type { RowState } from "./chatContext";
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

export interface RowSource {
  getState(): RowState;
  subscribe(listener: () => void): () => void;
}

/**
 * The row state of a chat state that changes as the chat state does. The
 * conversation map is replaced only when the conversations' identity
 * changes, and the row state object only when one of its parts changes.
 */
export function rowSource(getChat: () => ChatState, subscribe: (listener: () => void) => () => void): RowSource {
  let chat: ChatState | null = null;
  let channelsSeen: ChatState["channels"] | null = null;
  let identity = "";
  let channels: ChatState["channels"] | null = null;
  let row: RowState | null = null;
  return {
    getState() {
      const now = getChat();
      if (now === chat && row) return row;
      chat = now;
      if (now.channels !== channelsSeen) {
        channelsSeen = now.channels;
        const next = conversationIdentity(now.channels);
        if (channels === null || next !== identity) channels = now.channels;
        identity = next;
      }
      const { me, workspace, people, saved, prefs } = now;
      if (
        !row ||
        row.me !== me ||
        row.workspace !== workspace ||
        row.people !== people ||
        row.channels !== channels ||
        row.saved !== saved ||
        row.prefs !== prefs
      ) {
        row = { me, workspace, people, channels: channels!, saved, prefs };
      }
      return row;
    },
    subscribe,
  };
}
