// Which conversations the sidebar lists, in which fixed order.

import { conversationName } from "../../conversation/markup/formats";
import { conversationTime } from "../../core/chatReducer";
import { starredIds } from "../../core/chatRules";
import type { ChatState } from "../../core/chatState";
import { own } from "../../core/idMap";
import type { Channel } from "../../core/records";
import { isObject } from "../../core/recordChecks";
import { dmCount } from "../../prefs/preferences";

export interface SidebarLists {
  starred: Channel[];
  /** Only with unreads on top. */
  unreads: Channel[];
  channels: Channel[];
  /** Every direct conversation of the rest, in the direct-message order. */
  dms: Channel[];
  /** How many direct messages the Home view shows. */
  dmLimit: number;
  /** The user has a conversation with only themselves. */
  hasNotes: boolean;
}

type ListState = Pick<ChatState, "channels" | "prefs" | "active" | "me" | "people">;

function navigation(prefs: ChatState["prefs"]): Record<string, unknown> {
  const value = prefs?.prefs?.navigation;
  return isObject(value) ? value : {};
}

const newestFirst = (a: Channel, b: Channel) => {
  const ta = conversationTime(a);
  const tb = conversationTime(b);
  return ta < tb ? 1 : ta > tb ? -1 : 0;
};

export function isUnread(c: Channel, active: string | null): boolean {
  return c.isMember && !c.muted && c.unreadCount > 0 && c.id !== active;
}

export function sidebarLists(state: ListState): SidebarLists {
  const nav = navigation(state.prefs);
  const alpha = nav.sort === "alpha";
  const name = (c: Channel) => conversationName(c, state.me, state.people);
  const byName = (a: Channel, b: Channel) => name(a).localeCompare(name(b));
  const unarchived = Object.values(state.channels).filter((c) => !c.archived);
  const starred = starredIds(state.prefs)
    .map((id) => own(state.channels, id))
    .filter((c): c is Channel => c !== undefined && !c.archived);
  const unreads = nav.unreadsOnTop === true ? unarchived.filter((c) => isUnread(c, state.active)).sort(newestFirst) : [];
  const apart = new Set([...starred, ...unreads].map((c) => c.id));
  const rest = unarchived.filter((c) => !apart.has(c.id));
  const channels = rest
    .filter((c) => c.kind === "channel" && c.isMember)
    .sort((a, b) => Number(b.isDefault) - Number(a.isDefault) || (alpha ? byName(a, b) : newestFirst(a, b)));
  const dms = rest.filter((c) => c.kind === "dm").sort(alpha ? byName : newestFirst);
  const hasNotes = unarchived.some(
    (c) => c.kind === "dm" && Array.isArray(c.memberIds) && c.memberIds.length > 0 && c.memberIds.every((id) => id === state.me),
  );
  return { starred, unreads, channels, dms, dmLimit: dmCount(state.prefs?.prefs), hasNotes };
}

/** The DMs view: starred direct conversations first, then every other one. */
export function dmsView(state: ListState): Channel[] {
  const lists = sidebarLists(state);
  const starred = lists.starred.filter((c) => c.kind === "dm");
  const shown = new Set(starred.map((c) => c.id));
  const others = [...lists.unreads.filter((c) => c.kind === "dm"), ...lists.dms].filter((c) => !shown.has(c.id));
  const nav = navigation(state.prefs);
  const name = (c: Channel) => conversationName(c, state.me, state.people);
  others.sort(nav.sort === "alpha" ? (a, b) => name(a).localeCompare(name(b)) : newestFirst);
  return [...starred, ...others];
}
