// The chat root's decisions that need no service: what the tray shows, when
// the scheduled timer fires, what to prefetch, what the load still misses,
// which people messages name, and when a conversation is read.

import { parentOf } from "./chatReducer";
import type { ChatState } from "./chatState";
import { own, type IdMap } from "./idMap";
import type { Channel, ChannelKind, Message, ScheduledMessage } from "./records";
import { isObject } from "./recordChecks";

/** Ids per look-up: the service's list routes take at most this many. */
export const IDS_PER_ASK = 100;
export const SCHEDULED_GRACE_MS = 40_000;
export const SCHEDULED_CAP_MS = 21_600_000;
export const PREFETCH_COUNT = 10;

/** The tray's count: mentions of unmuted conversations plus thread replies of unarchived ones. */
export function trayCount(channels: IdMap<Channel>): number {
  let sum = 0;
  for (const c of Object.values(channels)) {
    if (!c.muted) sum += count(c.mentionCount);
    if (!c.archived) sum += count(c.threadUnreadCount);
  }
  return sum;
}

function count(n: unknown): number {
  return typeof n === "number" && Number.isFinite(n) && n > 0 ? n : 0;
}

/** When the scheduled timer fires: after the earliest unfailed send time plus 40 s, at most 6 h; null without one. */
export function scheduledDelay(list: readonly ScheduledMessage[] | null, now: number): number | null {
  let earliest: number | null = null;
  for (const s of list ?? []) {
    if (s.failedAt) continue;
    const at = Date.parse(s.sendAt);
    if (!Number.isFinite(at)) continue;
    if (earliest === null || at < earliest) earliest = at;
  }
  if (earliest === null) return null;
  return Math.min(Math.max(0, earliest - now) + SCHEDULED_GRACE_MS, SCHEDULED_CAP_MS);
}

/** Conversations with a top-level scheduled message due by `now`. */
export function dueConversations(list: readonly ScheduledMessage[] | null, now: number): string[] {
  const due = new Set<string>();
  for (const s of list ?? []) {
    if (s.threadId) continue;
    const at = Date.parse(s.sendAt);
    if (Number.isFinite(at) && at <= now) due.add(s.channelId);
  }
  return [...due];
}

/** The starred conversation ids of the preferences, in their order; anything else in the list is dropped. */
export function starredIds(prefs: ChatState["prefs"]): string[] {
  const navigation = prefs?.prefs?.navigation;
  const starred = isObject(navigation) ? navigation.starred : undefined;
  return Array.isArray(starred) ? starred.filter((id): id is string => typeof id === "string") : [];
}

const memberOpen = (c: Channel) => c.isMember && !c.archived;
const newestFirst = (a: Channel, b: Channel) => {
  const ta = a.lastMessageAt ?? "";
  const tb = b.lastMessageAt ?? "";
  if (ta === tb) return 0;
  if (ta === "") return 1;
  if (tb === "") return -1;
  return ta < tb ? 1 : -1;
};

/** The likely next conversations: starred, then unread, then the most recent; the active one left out. */
export function prefetchOrder(state: Pick<ChatState, "channels" | "prefs" | "active">): string[] {
  const { channels, active } = state;
  const starred = starredIds(state.prefs).filter((id) => own(channels, id) !== undefined);
  const open = Object.values(channels).filter(memberOpen);
  const unread = open.filter((c) => c.unreadCount > 0).map((c) => c.id);
  const recent = open.slice().sort(newestFirst).map((c) => c.id);
  const order = [...new Set([...starred, ...unread, ...recent])].filter((id) => id !== active);
  return order.slice(0, PREFETCH_COUNT);
}

/** The first page size of a reload: what the list holds, at least 50 and at most 100. */
export function reloadLimit(channels: IdMap<Channel>, kind: ChannelKind): number {
  const held = Object.values(channels).filter((c) => c.kind === kind && memberOpen(c)).length;
  return Math.min(IDS_PER_ASK, Math.max(50, held));
}

/** Ids of `wanted` (in order, once each) that `have` lacks, at most 100. */
export function missingIds(wanted: Iterable<string | null | undefined>, have: (id: string) => boolean): string[] {
  const out = new Set<string>();
  for (const id of wanted) {
    if (typeof id !== "string" || id === "" || have(id) || out.has(id)) continue;
    out.add(id);
  }
  return [...out].slice(0, IDS_PER_ASK);
}

// A mention's id runs to the first ">" or white space.
const MENTION_RE = /<@([^>\s]{1,128})/g;

/** Everybody a message names: sender, mentions in its text, reacting users and repliers. */
export function peopleOf(m: Message, into: Set<string>): void {
  if (typeof m.senderId === "string") into.add(m.senderId);
  if (typeof m.body === "string") for (const match of m.body.matchAll(MENTION_RE)) into.add(match[1]);
  if (Array.isArray(m.reactions)) {
    for (const r of m.reactions) if (Array.isArray(r?.users)) for (const u of r.users) if (typeof u === "string") into.add(u);
  }
  if (Array.isArray(m.replyUsers)) for (const u of m.replyUsers) if (typeof u === "string") into.add(u);
}

/** The newest loaded top-level message's time of a conversation, or null. */
export function lastLoadedAt(state: Pick<ChatState, "messages">, channelId: string): string | null {
  const list = own(state.messages, channelId);
  return list && list.length ? list[list.length - 1].createdAt : null;
}

/**
 * Whether the open conversation is to be marked read now. `reported` is the
 * newest message time this page already reported for it ("" when it had none
 * loaded, null when never), so a conversation is not marked again for the
 * same message and the marking cannot loop. Only messages the service gave
 * since the last full load count as seen: a cached page, or one from before a
 * reconnection, may lack what came meanwhile, and the read frame covers all.
 */
export function shouldMarkRead(
  state: Pick<ChatState, "channels" | "active" | "messages" | "prefs" | "unreadHold" | "fresh">,
  focused: boolean,
  reported: string | null,
): boolean {
  const c = state.active ? own(state.channels, state.active) : undefined;
  if (!c || !c.isMember || !focused) return false;
  const read = state.prefs?.prefs?.read;
  if (isObject(read) && read.markOnOpen === false) return false;
  if (state.unreadHold?.channelId === c.id) return false;
  if (!state.fresh.has(c.id)) return false;
  if (c.unreadCount > 0) return true;
  const last = lastLoadedAt(state, c.id);
  if (last === null) return !c.lastReadAt && reported === null;
  const seen = [c.lastReadAt, reported].filter((t): t is string => typeof t === "string" && t !== "").sort().pop();
  return seen === undefined || last > seen;
}

/** Whether the user follows a thread: wrote or replied to its parent, or the parent or this reply names the user. */
export function followsThread(parent: Message, reply: Message, me: string): boolean {
  const named = (text: string | null | undefined) => typeof text === "string" && text.includes(`<@${me}>`);
  return (
    parent.senderId === me ||
    (Array.isArray(parent.replyUsers) && parent.replyUsers.includes(me)) ||
    named(parent.body) ||
    named(reply.body)
  );
}

/** A thread parent as the store holds it: in its conversation's list, else in `parents`. */
export function loadedParent(state: Pick<ChatState, "messages" | "parents">, reply: Message): Message | undefined {
  const parentId = parentOf(reply);
  if (parentId === null) return undefined;
  return own(state.messages, reply.channelId)?.find((m) => m.id === parentId) ?? own(state.parents, parentId);
}

