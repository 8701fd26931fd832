// The one way the chat store changes: a pure function of the state and an
// action. It never changes its inputs, replaces maps shallowly (only changed
// entries get new values) and answers the given state itself when an action
// changes nothing.

import type { ChatAction } from "./chatActions";
import type { Arrival, ChatState, Cursors } from "./chatState";
import { mapBy, own, owns, withEntry, withoutEntry, type IdMap } from "./idMap";
import type { Channel, ChannelKind, Message, Person, PollPayload } from "./records";
import { isMessage, isObject, validChannels, validMessages, validPeople } from "./recordChecks";

/** The thread parent's id, or null for a top-level message. */
export function parentOf(m: Message): string | null {
  return typeof m.threadId === "string" && m.threadId !== "" ? m.threadId : null;
}

// ---- the shared rules --------------------------------------------------------

/** When a conversation last moved: its last message, else its creation. */
export function conversationTime(c: Channel): string {
  return c.lastMessageAt ?? c.createdAt ?? "";
}

const memberOpen = (c: Channel) => c.isMember && !c.archived;

/** Among member, unarchived conversations in map order: the default one, else the first channel, else the first. */
export function defaultConversation(channels: IdMap<Channel>): string | null {
  const open = Object.values(channels).filter(memberOpen);
  const chosen = open.find((c) => c.isDefault) ?? open.find((c) => c.kind === "channel") ?? open[0];
  return chosen ? chosen.id : null;
}

const byCreatedAt = (a: Message, b: Message) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0);

/** Where a message with that id sits in the list, looking from the newest end; -1 when absent. */
function indexOfId(list: readonly Message[], id: string): number {
  for (let i = list.length - 1; i >= 0; i--) if (list[i].id === id) return i;
  return -1;
}

/**
 * A message with the same id is replaced in place; any other is appended and
 * the list kept sorted by `createdAt` as text, equal times in arrival order.
 */
export function insertSorted(list: readonly Message[], m: Message, at = indexOfId(list, m.id)): Message[] {
  if (at >= 0) {
    const next = list.slice();
    next[at] = m;
    return next;
  }
  const next = list.concat([m]);
  const last = list[list.length - 1];
  if (last && last.createdAt > m.createdAt) next.sort(byCreatedAt);
  return next;
}

function replaceInList(list: readonly Message[], id: string, change: (m: Message) => Message): readonly Message[] {
  const i = list.findIndex((m) => m.id === id);
  if (i < 0) return list;
  const next = list.slice();
  next[i] = change(list[i]);
  return next;
}

/** Top-level messages of conversations whose thread count is exactly 0 lose their thread marks. */
function clearThreadMarks(messages: IdMap<readonly Message[]>, channels: readonly Channel[]): IdMap<readonly Message[]> {
  let next = messages;
  for (const c of channels) {
    if (c.threadUnreadCount !== 0) continue;
    const list = own(next, c.id);
    if (!list || !list.some((m) => m.threadUnread)) continue;
    next = withEntry(
      next,
      c.id,
      list.map((m) => (m.threadUnread ? { ...m, threadUnread: 0 } : m)),
    );
  }
  return next;
}

function activeOr(channels: IdMap<Channel>, wanted: string | null): string | null {
  return wanted !== null && owns(channels, wanted) ? wanted : defaultConversation(channels);
}

function withId(set: ReadonlySet<string>, id: string, on: boolean): ReadonlySet<string> {
  if (set.has(id) === on) return set;
  const next = new Set(set);
  if (on) next.add(id);
  else next.delete(id);
  return next;
}

function updateChannel(state: ChatState, id: string, change: (c: Channel) => Channel): ChatState {
  const c = own(state.channels, id);
  if (!c) return state;
  return { ...state, channels: withEntry(state.channels, id, change(c)) };
}

/** The stored copy of a message: its thread list for a reply, its conversation list or `parents` otherwise. */
function storedCopy(state: ChatState, m: Message): Message | undefined {
  const parent = parentOf(m);
  if (parent !== null) return own(state.threads, parent)?.find((x) => x.id === m.id);
  return own(state.messages, m.channelId)?.find((x) => x.id === m.id) ?? own(state.parents, m.id);
}

// ---- actions -------------------------------------------------------------------

function load(state: ChatState, action: Extract<ChatAction, { type: "load" }>): ChatState {
  const channels = mapBy(validChannels(action.channels), (c) => c.id);
  const given = validPeople(action.people);
  let online = state.online;
  for (const p of given) online = withId(online, p.userId, p.online === true);
  let cursors: Cursors;
  if (action.cursors) cursors = action.cursors;
  else cursors = action.fromCache ? state.cursors : {};
  const fromCache = action.fromCache === true;
  return {
    ...state,
    channels,
    people: given.length ? { ...state.people, ...mapBy(given, (p) => p.userId) } : state.people,
    online,
    cursors,
    peopleTotal: typeof action.peopleTotal === "number" ? action.peopleTotal : state.peopleTotal,
    fresh: fromCache ? state.fresh : new Set(),
    // The open thread keeps its replies on screen while it fetches its newest ones.
    threads: fromCache ? state.threads : openThreadOnly(state),
    freshThreads: fromCache ? state.freshThreads : new Set(),
    active: activeOr(channels, action.keepActive ?? state.active),
  };
}

/** The thread open in the pane is the only one still loaded after a full load. */
function openThreadOnly(state: ChatState): IdMap<readonly Message[]> {
  const open = state.pane?.kind === "thread" ? own(state.threads, state.pane.id) : undefined;
  return open && state.pane?.kind === "thread" ? withEntry({}, state.pane.id, open) : {};
}

function conversations(state: ChatState, action: Extract<ChatAction, { type: "conversations" }>): ChatState {
  const given = validChannels(action.channels);
  const cursorGiven = action.kind !== undefined && "cursor" in action && action.cursor !== undefined;
  if (given.length === 0 && !cursorGiven) return state;
  const channels = given.length ? { ...state.channels, ...mapBy(given, (c) => c.id) } : state.channels;
  return {
    ...state,
    channels,
    cursors: cursorGiven ? { ...state.cursors, [action.kind as ChannelKind]: action.cursor ?? null } : state.cursors,
    active: state.active ?? defaultConversation(channels),
    messages: clearThreadMarks(state.messages, given),
  };
}

function refreshConversations(
  state: ChatState,
  action: Extract<ChatAction, { type: "refreshConversations" }>,
): ChatState {
  const refreshed = validChannels(action.channels);
  const cursors = action.cursors ?? {};
  const horizon = (kind: ChannelKind): string => {
    if (cursors[kind] === null) return "";
    let oldest = "";
    for (const c of refreshed) {
      if (c.kind !== kind) continue;
      const t = conversationTime(c);
      if (oldest === "" || t < oldest) oldest = t;
    }
    return oldest;
  };
  const horizons = { channel: horizon("channel"), dm: horizon("dm") };
  const fetched = new Set(refreshed.map((c) => c.id));
  const kept = Object.values(state.channels).filter((c) => {
    if (fetched.has(c.id)) return false;
    if (!c.isMember || (c.archived && c.id === state.active)) return true;
    const line = c.kind === "dm" ? horizons.dm : horizons.channel;
    return line !== "" && conversationTime(c) < line;
  });
  const channels = mapBy([...kept, ...refreshed], (c) => c.id);
  return {
    ...state,
    channels,
    messages: clearThreadMarks(state.messages, refreshed),
    cursors: { ...state.cursors, ...cursors },
    active: activeOr(channels, state.active),
  };
}

function people(state: ChatState, action: Extract<ChatAction, { type: "people" }>): ChatState {
  const given = validPeople(action.people);
  if (given.length === 0) return state;
  let online = state.online;
  const merged = given.map((p) => {
    if (p.online === true) online = withId(online, p.userId, true);
    const known = own(state.people, p.userId);
    if (!known || (p.title !== undefined && p.level !== undefined)) return p;
    return { ...p, title: p.title === undefined ? known.title : p.title, level: p.level ?? known.level };
  });
  return { ...state, online, people: { ...state.people, ...mapBy(merged, (p) => p.userId) } };
}

function holdUnread(state: ChatState, action: Extract<ChatAction, { type: "holdUnread" }>): ChatState {
  const { channelId, since } = action;
  const loaded = own(state.messages, channelId) ?? [];
  const after = loaded.filter((m) => m.createdAt > since).length;
  const next = updateChannel(state, channelId, (c) => ({ ...c, lastReadAt: since, unreadCount: Math.max(1, after) }));
  return { ...next, unreadHold: { channelId, since } };
}

function open(state: ChatState, id: string): ChatState {
  let pane = state.pane;
  if (pane?.kind === "thread") {
    const parentId = pane.id;
    const parent = own(state.parents, parentId) ?? own(state.messages, id)?.find((m) => m.id === parentId);
    if (!parent || parent.channelId !== id) pane = null;
  }
  const unreadHold = state.unreadHold?.channelId === id ? state.unreadHold : null;
  const readFrom = state.readFrom?.channelId === id ? state.readFrom : null;
  if (state.active === id && pane === state.pane && unreadHold === state.unreadHold && readFrom === state.readFrom) return state;
  return { ...state, active: id, pane, unreadHold, readFrom };
}

/** Whether an answer asked for at `asked` was asked for a list that has been replaced since. */
function askedForGoneList(state: ChatState, channelId: string, asked: number | undefined): boolean {
  const replaced = own(state.replacedAt, channelId);
  return asked !== undefined && replaced !== undefined && asked < replaced;
}

const holds = (list: readonly Message[] | undefined, id: string | undefined) => id === undefined || (list ?? []).some((m) => m.id === id);

/**
 * The loaded messages with those of a page that are not loaded yet, each
 * placed by its time; on equal times an older page's go first. Answers how
 * many the page added.
 */
function placed(loaded: readonly Message[], given: readonly Message[], older: boolean): { list: readonly Message[]; added: number } {
  const present = new Set(loaded.map((m) => m.id));
  const added = given.filter((m) => !present.has(m.id) && present.add(m.id));
  if (added.length === 0) return { list: loaded, added: 0 };
  return { list: (older ? [...added, ...loaded] : [...loaded, ...added]).sort(byCreatedAt), added: added.length };
}

function page(state: ChatState, action: Extract<ChatAction, { type: "page" }>): ChatState {
  const { channelId } = action;
  const fromCache = action.fromCache === true;
  if (fromCache && (owns(state.messages, channelId) || state.fresh.has(channelId))) return state;
  if (!action.older && own(state.newer, channelId)) return state;
  if (askedForGoneList(state, channelId, action.asked)) return state;
  const given = validMessages(action.messages);
  const loaded = own(state.messages, channelId);
  let list: readonly Message[];
  let keptOlder = false;
  let endsOlder = false;
  if (action.older) {
    // Asked above a row that is gone: the list it belonged to was replaced.
    if (!holds(loaded, action.before)) return state;
    const next = placed(loaded ?? [], given, true);
    list = next.list;
    // Nothing new above: asking again would only bring the same rows.
    endsOlder = next.added === 0;
  } else {
    // The page replaces what it covers; messages that came by frame after
    // it was made (newer than its newest) stay.
    const newest = given.length ? given[given.length - 1].createdAt : null;
    const inPage = new Set(given.map((m) => m.id));
    const asked = action.asked;
    const later = (loaded ?? []).filter((m) => {
      if (inPage.has(m.id)) return false;
      if (newest !== null) return m.createdAt > newest;
      return asked !== undefined && Date.parse(m.createdAt) >= asked;
    });
    // History loaded before it that joins it (the page's oldest is loaded) stays too: dropping
    // it would pull the rows the user reads, or jumped to, out from under them. A page that
    // says nothing is older, or one with a gap before it, still replaces all.
    const oldest = given[0];
    const joined = action.hasMore === true && oldest !== undefined && (loaded ?? []).some((m) => m.id === oldest.id);
    const earlier = joined ? (loaded ?? []).filter((m) => m.createdAt < oldest.createdAt && !inPage.has(m.id)) : [];
    list = later.length || earlier.length ? [...earlier, ...given, ...later] : given;
    keptOlder = earlier.length > 0;
  }
  if (!action.older && !fromCache && action.asked !== undefined) list = replayArrivals(state, list, given, channelId, action.asked);
  return {
    ...state,
    messages: withEntry(state.messages, channelId, list),
    hasMore: withEntry(state.hasMore, channelId, keptOlder ? own(state.hasMore, channelId) === true : !endsOlder && action.hasMore === true),
    fresh: fromCache ? state.fresh : withId(state.fresh, channelId, true),
  };
}

function around(state: ChatState, action: Extract<ChatAction, { type: "around" }>): ChatState {
  const { channelId, asked } = action;
  if (askedForGoneList(state, channelId, asked)) return state;
  return {
    ...state,
    messages: withEntry(state.messages, channelId, validMessages(action.messages)),
    hasMore: withEntry(state.hasMore, channelId, action.hasMore === true),
    newer: withEntry(state.newer, channelId, action.hasNewer === true),
    fresh: withId(state.fresh, channelId, true),
    replacedAt: asked === undefined ? state.replacedAt : withEntry(state.replacedAt, channelId, asked),
  };
}

function newerPage(state: ChatState, action: Extract<ChatAction, { type: "newerPage" }>): ChatState {
  const { channelId } = action;
  // The list reaches the newest message already, or was replaced since the page was asked for.
  if (!own(state.newer, channelId) || askedForGoneList(state, channelId, action.asked)) return state;
  const loaded = own(state.messages, channelId) ?? [];
  if (!holds(loaded, action.after)) return state;
  const { list, added } = placed(loaded, validMessages(action.messages), false);
  return {
    ...state,
    messages: added ? withEntry(state.messages, channelId, list) : state.messages,
    // Nothing new below: asking again would only bring the same rows.
    newer: withEntry(state.newer, channelId, added > 0 && action.hasNewer === true),
  };
}

// Frames are kept this long, and at most this many of all conversations, for
// the latest pages asked for before they came.
const ARRIVAL_MS = 120_000;
const ARRIVALS_KEPT = 200;

const sameMessage = (a: Arrival, m: Message) => a.message.id === m.id && a.message.channelId === m.channelId;

/** Keeps a top-level message as a frame brought it. */
function remember(state: ChatState, m: Message, at: number): ChatState {
  const kept = state.arrivals.filter((a) => !sameMessage(a, m) && at - a.at < ARRIVAL_MS);
  return { ...state, arrivals: [...kept.slice(-(ARRIVALS_KEPT - 1)), { message: m, at }] };
}

/** A kept frame's message follows what changed it since (an answer, reactions). */
function refreshArrival(state: ChatState, m: Message): ChatState {
  const at = state.arrivals.findIndex((a) => sameMessage(a, m));
  if (at < 0) return state;
  const arrivals = state.arrivals.slice();
  arrivals[at] = { ...arrivals[at], message: m };
  return { ...state, arrivals };
}

/** A poll broadcast does not carry the user's own choice: the stored copy's stays. */
function withOwnChoice(m: Message, stored: Message | undefined): Message {
  if (m.kind !== "poll" || !isObject(m.payload) || (m.payload as PollPayload).mine !== null) return m;
  const kept = stored?.payload as PollPayload | null | undefined;
  return { ...m, payload: { ...(m.payload as PollPayload), mine: Array.isArray(kept?.mine) ? kept.mine : [] } };
}

/** What a broadcast leaves out (the poll choice, the thread count), taken from the stored copy. */
function withStoredMarks(m: Message, stored: Message | undefined): Message {
  const next = withOwnChoice(m, stored);
  // An absent count reads as 0, so only a stored count needs copying.
  return next.threadUnread === undefined && stored?.threadUnread ? { ...next, threadUnread: stored.threadUnread } : next;
}

/**
 * A latest page is made after it was asked for, maybe before a frame that came
 * while it was on its way: that frame's message, when the page holds it or it
 * is newer than the page, goes over the page's copy. Frames that came before
 * the ask are in the page.
 */
function replayArrivals(state: ChatState, list: readonly Message[], given: readonly Message[], channelId: string, asked: number): readonly Message[] {
  const newest = given.length ? given[given.length - 1].createdAt : null;
  const inPage = new Set(given.map((m) => m.id));
  let out = list;
  for (const { message, at } of state.arrivals) {
    if (message.channelId !== channelId || at < asked) continue;
    const covered = inPage.has(message.id) || (newest !== null ? message.createdAt > newest : Date.parse(message.createdAt) >= asked);
    if (!covered) continue;
    const i = indexOfId(out, message.id);
    const m = withStoredMarks(message, i >= 0 ? out[i] : undefined);
    if (m.deleted && !m.replyCount) {
      if (i >= 0) out = out.filter((_, j) => j !== i);
    } else {
      out = insertSorted(out, m, i);
    }
  }
  return out;
}

function thread(state: ChatState, action: Extract<ChatAction, { type: "thread" }>): ChatState {
  if (!isMessage(action.parent)) return state;
  const parentId = action.parent.id;
  const given = validMessages(action.replies);
  const loaded = own(state.threads, parentId) ?? [];
  let replies: readonly Message[] = given;
  let keptOlder = false;
  if (action.older) {
    const present = new Set(loaded.map((m) => m.id));
    replies = [...given.filter((m) => !present.has(m.id)), ...loaded];
  } else if (loaded.length) {
    // As a conversation's latest page: it replaces what it covers; replies that came by frame
    // after it was made stay, and so do earlier replies it joins, where the reader may be.
    const inPage = new Set(given.map((m) => m.id));
    const newest = given.length ? given[given.length - 1].createdAt : null;
    const asked = action.asked;
    const later = loaded.filter((m) => {
      if (inPage.has(m.id)) return false;
      if (newest !== null) return m.createdAt > newest;
      return asked !== undefined && Date.parse(m.createdAt) >= asked;
    });
    const oldest = given[0];
    const joined = action.hasMore === true && oldest !== undefined && loaded.some((m) => m.id === oldest.id);
    const earlier = joined ? loaded.filter((m) => m.createdAt < oldest.createdAt && !inPage.has(m.id)) : [];
    if (later.length || earlier.length) replies = [...earlier, ...given, ...later];
    keptOlder = earlier.length > 0;
  }
  return {
    ...state,
    threads: withEntry(state.threads, parentId, replies),
    parents: withEntry(state.parents, parentId, action.parent),
    threadMore: withEntry(state.threadMore, parentId, keptOlder ? own(state.threadMore, parentId) === true : action.hasMore === true),
    freshThreads: action.older ? state.freshThreads : withId(state.freshThreads, parentId, true),
  };
}

function pending(state: ChatState, copy: Message): ChatState {
  if (!isMessage(copy) || typeof copy.clientId !== "string") return state;
  const parent = parentOf(copy);
  const list = parent !== null ? own(state.threads, parent) : own(state.messages, copy.channelId);
  // The service's answer won the race.
  if (list?.some((m) => m.clientId === copy.clientId)) return state;
  const at = state.pending.findIndex((m) => m.clientId === copy.clientId);
  const next = state.pending.slice();
  if (at >= 0) next[at] = copy;
  else next.push(copy);
  return { ...state, pending: next };
}

function unpend(state: ChatState, clientId: string): ChatState {
  const next = state.pending.filter((m) => m.clientId !== clientId);
  return next.length === state.pending.length ? state : { ...state, pending: next };
}

function upsert(state: ChatState, incoming: Message, arrivedAt?: number): ChatState {
  if (!isMessage(incoming)) return state;
  let m = incoming;
  let next = state;
  const parent = parentOf(m);

  // 1. The service's copy of the user's own message retires its optimistic copy.
  if (next.pending.length && m.senderId === next.me) {
    const at =
      typeof m.clientId === "string"
        ? next.pending.findIndex((p) => p.clientId === m.clientId)
        : next.pending.findIndex(
            (p) => p.channelId === m.channelId && parentOf(p) === parent && p.body === m.body,
          );
    if (at >= 0) {
      const copy = next.pending[at];
      m = { ...m, clientId: copy.clientId };
      next = { ...next, pending: next.pending.filter((_, i) => i !== at) };
    }
  }

  const arrived = m;

  // 2. A poll broadcast does not carry the user's own choice.
  m = withOwnChoice(m, storedCopy(next, m));

  // 3. A booked call shows on its conversation.
  if (parent === null && m.kind === "call" && !m.deleted && isObject(m.payload)) {
    const call = m.payload as { startsAt?: string; endsAt?: string; invitedUserIds?: string[] };
    const c = own(next.channels, m.channelId);
    if (
      c &&
      typeof call.startsAt === "string" &&
      typeof call.endsAt === "string" &&
      Date.parse(call.endsAt) > Date.now() &&
      (!c.velmo || call.startsAt >= c.velmo.startsAt)
    ) {
      const velmo = {
        messageId: m.id,
        startsAt: call.startsAt,
        endsAt: call.endsAt,
        by: m.senderId,
        invited: Array.isArray(call.invitedUserIds) ? call.invitedUserIds : [],
      };
      next = { ...next, channels: withEntry(next.channels, c.id, { ...c, velmo }) };
    }
  }

  if (parent === null) {
    const placed = upsertTopLevel(next, m);
    // A frame is kept as it came: what it leaves out is taken again when it is replayed.
    return arrivedAt === undefined ? refreshArrival(placed, m) : remember(placed, arrived, arrivedAt);
  }

  // 5. A reply lands in its thread when that thread is loaded, or open while its first page is on its way.
  const open = next.pane?.kind === "thread" && next.pane.id === parent;
  const replies = own(next.threads, parent) ?? (open ? [] : undefined);
  if (!replies) return next;
  const list = m.deleted ? replies.filter((r) => r.id !== m.id) : insertSorted(replies, m);
  if (list.length === replies.length && m.deleted) return next;
  return { ...next, threads: withEntry(next.threads, parent, list) };
}

function upsertTopLevel(state: ChatState, incoming: Message): ChatState {
  let m = incoming;
  let next = state;
  const c = own(next.channels, m.channelId);
  if (c && !m.deleted && (!c.lastMessageAt || Date.parse(m.createdAt) > Date.parse(c.lastMessageAt))) {
    next = { ...next, channels: withEntry(next.channels, c.id, { ...c, lastMessageAt: m.createdAt }) };
  }
  const loaded = own(next.messages, m.channelId);
  const at = loaded ? indexOfId(loaded, m.id) : -1;
  if (m.threadUnread === undefined) {
    // An absent count reads as 0, so only a stored count needs copying.
    const stored = (at >= 0 ? loaded![at] : own(next.parents, m.id))?.threadUnread;
    if (stored) m = { ...m, threadUnread: stored };
  }
  if (loaded && (at >= 0 || !own(next.newer, m.channelId))) {
    if (m.deleted && !m.replyCount) {
      if (at >= 0) next = { ...next, messages: withEntry(next.messages, m.channelId, loaded.filter((_, i) => i !== at)) };
    } else {
      next = { ...next, messages: withEntry(next.messages, m.channelId, insertSorted(loaded, m, at)) };
    }
  }
  if (owns(next.parents, m.id)) next = { ...next, parents: withEntry(next.parents, m.id, m) };
  return next;
}

function reactions(state: ChatState, action: Extract<ChatAction, { type: "reactions" }>): ChatState {
  const { messageId, channelId } = action;
  if (!Array.isArray(action.reactions)) return state;
  const set = (m: Message) => ({ ...m, reactions: action.reactions.slice() });
  const threadId = typeof action.threadId === "string" && action.threadId !== "" ? action.threadId : null;
  if (threadId !== null) {
    const list = own(state.threads, threadId);
    if (!list) return state;
    const changed = replaceInList(list, messageId, set);
    return changed === list ? state : { ...state, threads: withEntry(state.threads, threadId, changed) };
  }
  let next = state;
  const list = own(state.messages, channelId);
  if (list) {
    const changed = replaceInList(list, messageId, set);
    if (changed !== list) next = { ...next, messages: withEntry(next.messages, channelId, changed) };
  }
  const parent = own(state.parents, messageId);
  if (parent) next = { ...next, parents: withEntry(next.parents, messageId, set(parent)) };
  const kept = state.arrivals.find((a) => a.message.id === messageId && a.message.channelId === channelId);
  if (kept) next = refreshArrival(next, set(kept.message));
  return next;
}

function typing(state: ChatState, action: Extract<ChatAction, { type: "typing" }>): ChatState {
  const entries = own(state.typing, action.key) ?? {};
  const entry = { name: action.name, at: action.at ?? Date.now() };
  return { ...state, typing: withEntry(state.typing, action.key, withEntry(entries, action.userId, entry)) };
}

function typingDone(state: ChatState, action: Extract<ChatAction, { type: "typingDone" }>): ChatState {
  const entries = own(state.typing, action.key);
  if (!entries || !owns(entries, action.userId)) return state;
  const left = withoutEntry(entries, action.userId);
  return {
    ...state,
    typing: Object.keys(left).length ? withEntry(state.typing, action.key, left) : withoutEntry(state.typing, action.key),
  };
}

function threadCount(state: ChatState, channelId: string, threadId: string, reply: boolean): ChatState {
  const loaded = own(state.messages, channelId);
  const inList = loaded?.find((m) => m.id === threadId);
  const parent = own(state.parents, threadId);
  const u = inList?.threadUnread ?? parent?.threadUnread ?? 0;
  const d = reply ? u + 1 : 0;
  let next = state;
  if (loaded && inList) {
    next = { ...next, messages: withEntry(next.messages, channelId, replaceInList(loaded, threadId, (m) => ({ ...m, threadUnread: d }))) };
  }
  if (parent) next = { ...next, parents: withEntry(next.parents, threadId, { ...parent, threadUnread: d }) };
  return updateChannel(next, channelId, (c) => ({
    ...c,
    threadUnreadCount: Math.max(0, (c.threadUnreadCount ?? 0) + d - u),
  }));
}

export function chatReducer(state: ChatState, action: ChatAction): ChatState {
  switch (action.type) {
    case "load":
      return load(state, action);
    case "conversations":
      return conversations(state, action);
    case "refreshConversations":
      return refreshConversations(state, action);
    case "people":
      return people(state, action);
    case "connected":
      return state.connected === action.value ? state : { ...state, connected: action.value };
    case "online":
      return { ...state, online: new Set(Array.isArray(action.ids) ? action.ids : []) };
    case "presence": {
      const online = withId(state.online, action.userId, action.online === true);
      return online === state.online ? state : { ...state, online };
    }
    case "status": {
      const person = own(state.people, action.userId);
      if (!person) return state;
      const changed: Person = { ...person, status: action.status ?? null };
      if (action.custom !== undefined) changed.custom = action.custom;
      if (action.away !== undefined) changed.away = action.away;
      return { ...state, people: withEntry(state.people, action.userId, changed) };
    }
    case "saved":
      return { ...state, saved: new Set(Array.isArray(action.ids) ? action.ids : []) };
    case "save": {
      const saved = withId(state.saved ?? new Set(), action.messageId, action.on);
      return saved === state.saved ? state : { ...state, saved };
    }
    case "holdUnread":
      return holdUnread(state, action);
    case "open":
      return open(state, action.id);
    case "pane":
      return state.pane === action.pane ? state : { ...state, pane: action.pane };
    case "page":
      return page(state, action);
    case "around":
      return around(state, action);
    case "newerPage":
      return newerPage(state, action);
    case "thread":
      return thread(state, action);
    case "pending":
      return pending(state, action.message);
    case "unpend":
      return unpend(state, action.clientId);
    case "upsert":
      return upsert(state, action.message, action.at);
    case "reactions":
      return reactions(state, action);
    case "typing":
      return typing(state, action);
    case "typingDone":
      return typingDone(state, action);
    case "prefs":
      return { ...state, prefs: action.prefs };
    case "focus":
      return { ...state, focus: action.focus };
    case "scheduled":
      return { ...state, scheduled: action.list };
    case "read": {
      const c = own(state.channels, action.channelId);
      const dropHold = state.unreadHold?.channelId === action.channelId;
      if ((!c || (c.unreadCount === 0 && c.mentionCount === 0)) && !dropHold) return state;
      let next = c ? updateChannel(state, c.id, (x) => ({ ...x, unreadCount: 0, mentionCount: 0 })) : state;
      if (c && c.unreadCount > 0) next = { ...next, readFrom: { channelId: c.id, since: c.lastReadAt, count: c.unreadCount } };
      return dropHold ? { ...next, unreadHold: null } : next;
    }
    case "unread": {
      const c = own(state.channels, action.channelId);
      if (!c?.isMember) return state;
      const mention = action.mention || c.kind === "dm";
      return updateChannel(state, c.id, (x) => ({
        ...x,
        unreadCount: (x.unreadCount ?? 0) + 1,
        mentionCount: (x.mentionCount ?? 0) + (mention ? 1 : 0),
      }));
    }
    case "threadReply":
      return threadCount(state, action.channelId, action.threadId, true);
    case "threadRead":
      return threadCount(state, action.channelId, action.threadId, false);
    case "activityUnread":
      if (action.asked < state.activitySeenAt) return state;
      return { ...state, activityUnread: action.count, activityMore: action.more === true };
    case "activitySeen":
      return { ...state, activityUnread: 0, activityMore: false, activitySeenAt: action.at ?? Date.now() };
    case "reminderFired":
    case "reminderSet":
      return { ...state, remindersChanged: state.remindersChanged + 1 };
    default:
      return state;
  }
}
