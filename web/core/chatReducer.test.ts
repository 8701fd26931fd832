import { describe, expect, it } from "vitest";
import type { ChatAction } from "./chatActions";
import { chatReducer, defaultConversation, insertSorted } from "./chatReducer";
import { initialChatState, type ChatState } from "./chatState";
import type { Channel, Message } from "./records";
import { aChannel, aMessage, aPerson, aWorkspace } from "./testing/builders";

const at = (minute: number) => `2025-01-01T09:${String(minute).padStart(2, "0")}:00.000Z`;
const msg = (id: string, minute: number, over: Partial<Message> = {}) =>
  aMessage({ id, createdAt: at(minute), senderId: "u2", body: id, ...over });

function base(over: Partial<ChatState> = {}): ChatState {
  return { ...initialChatState("u1", aWorkspace()), ...over };
}

function run(state: ChatState, ...actions: ChatAction[]): ChatState {
  return actions.reduce(chatReducer, state);
}

const ids = (list: readonly Message[] | undefined) => (list ?? []).map((m) => m.id);

function withConversation(messages: Message[], channel: Partial<Channel> = {}): ChatState {
  const c = aChannel({ id: "c1", ...channel });
  return base({ channels: { c1: c }, messages: { c1: messages }, active: "c1" });
}

describe("chatReducer: the shared rules", () => {
  it("default conversation: the default one, else the first channel, else the first; member and open only", () => {
    const dm = aChannel({ id: "d1", kind: "dm" });
    const general = aChannel({ id: "c2", isDefault: true });
    const random = aChannel({ id: "c3" });
    const archived = aChannel({ id: "c4", isDefault: true, archived: true });
    const foreign = aChannel({ id: "c5", isDefault: true, isMember: false });
    expect(defaultConversation({ d1: dm, c3: random, c2: general })).toBe("c2");
    expect(defaultConversation({ d1: dm, c4: archived, c5: foreign, c3: random })).toBe("c3");
    expect(defaultConversation({ d1: dm })).toBe("d1");
    expect(defaultConversation({ c4: archived })).toBeNull();
  });

  it("sorted insert replaces by id in place and keeps equal times in arrival order", () => {
    const list = [msg("a", 1), msg("b", 3)];
    expect(ids(insertSorted(list, msg("c", 2)))).toEqual(["a", "c", "b"]);
    expect(ids(insertSorted(list, msg("d", 3)))).toEqual(["a", "b", "d"]);
    expect(ids(insertSorted(list, msg("e", 1)))).toEqual(["a", "e", "b"]);
    const replaced = insertSorted(list, msg("a", 9, { body: "edited" }));
    expect(ids(replaced)).toEqual(["a", "b"]);
    expect(replaced[0].body).toBe("edited");
    expect(list.map((m) => m.id)).toEqual(["a", "b"]);
  });

  it("clears thread marks of conversations whose thread count came back as 0", () => {
    const state = withConversation([msg("p", 1, { threadUnread: 2 }), msg("q", 2)]);
    const next = run(state, { type: "conversations", channels: [aChannel({ id: "c1", threadUnreadCount: 0 })] });
    expect(next.messages.c1.map((m) => m.threadUnread ?? 0)).toEqual([0, 0]);
    const kept = run(state, { type: "conversations", channels: [aChannel({ id: "c1", threadUnreadCount: 2 })] });
    expect(kept.messages.c1[0].threadUnread).toBe(2);
  });
});

describe("chatReducer: actions that change nothing answer the same state", () => {
  const state = withConversation([msg("a", 1)], { unreadCount: 0 });
  it.each<[string, ChatAction]>([
    ["status of an unknown person", { type: "status", userId: "u9", status: "dnd" }],
    ["people with an empty list", { type: "people", people: [] }],
    ["connected as it already is", { type: "connected", value: false }],
    ["presence as it already is", { type: "presence", userId: "u9", online: false }],
    ["a cache page over a loaded list", { type: "page", channelId: "c1", messages: [msg("z", 9)], hasMore: true, older: false, fromCache: true }],
    ["read of a conversation already read", { type: "read", channelId: "c1" }],
    ["unread of a conversation not known", { type: "unread", channelId: "c9", mention: true }],
    ["unpend of an unknown copy", { type: "unpend", clientId: "c_9" }],
    ["typingDone of nobody", { type: "typingDone", key: "c1:", userId: "u2" }],
    ["an upsert that is no message", { type: "upsert", message: { id: 5 } as unknown as Message }],
    ["a reply into a thread not loaded", { type: "upsert", message: msg("r", 2, { threadId: "a" }) }],
    ["reactions of a message not loaded", { type: "reactions", messageId: "x", channelId: "c1", threadId: null, reactions: [] }],
    ["an unknown action", { type: "nope" } as unknown as ChatAction],
  ])("%s", (_, action) => {
    expect(chatReducer(state, action)).toBe(state);
  });

  it("replaces maps shallowly: entries that did not change keep their identity", () => {
    const other = aChannel({ id: "c2" });
    const state = base({ channels: { c1: aChannel({ id: "c1" }), c2: other }, messages: { c1: [msg("a", 1)], c2: [msg("b", 1)] } });
    const next = run(state, { type: "upsert", message: msg("n", 5) });
    expect(next.channels.c2).toBe(other);
    expect(next.messages.c2).toBe(state.messages.c2);
    expect(next.messages.c1).not.toBe(state.messages.c1);
    expect(state.messages.c1).toHaveLength(1);
  });
});

describe("chatReducer: ids are own entries only", () => {
  it("\"__proto__\" finds nothing it does not own and pollutes nothing", () => {
    const state = base();
    expect(run(state, { type: "status", userId: "__proto__", status: "dnd" })).toBe(state);
    expect(run(state, { type: "read", channelId: "__proto__" })).toBe(state);
    expect(run(state, { type: "upsert", message: msg("toString", 1, { channelId: "__proto__" }) })).not.toHaveProperty(
      "messages.__proto__.length",
    );
    const next = run(
      state,
      { type: "people", people: [aPerson({ userId: "__proto__", name: "Proto" })] },
      { type: "load", people: [], channels: [aChannel({ id: "__proto__", isDefault: true })] },
      { type: "page", channelId: "__proto__", messages: [msg("m", 1, { channelId: "__proto__" })], hasMore: false, older: false },
      { type: "typing", key: "__proto__", userId: "__proto__", name: "x", at: 1 },
    );
    expect(Object.hasOwn(next.people, "__proto__")).toBe(true);
    expect(next.people["__proto__"].name).toBe("Proto");
    expect(next.active).toBe("__proto__");
    expect(ids(next.messages["__proto__"])).toEqual(["m"]);
    expect(Object.getPrototypeOf(next.channels)).toBe(Object.prototype);
    expect(({} as Record<string, unknown>).name).toBeUndefined();
    expect(Object.keys(next.typing)).toEqual(["__proto__"]);
  });
});

describe("chatReducer: conversations", () => {
  it("\"load\" replaces the map, merges people with their online flags and settles cursors and active", () => {
    const state = base({
      channels: { old: aChannel({ id: "old" }) },
      online: new Set(["u2"]),
      cursors: { channel: "x" },
      fresh: new Set(["old"]),
      threads: { p: [] },
      active: "c2",
    });
    const next = run(state, {
      type: "load",
      people: [aPerson({ userId: "u2", online: false }), aPerson({ userId: "u3", online: true })],
      channels: [aChannel({ id: "c1", isDefault: true }), aChannel({ id: "c2" })],
      peopleTotal: 12,
    });
    expect(Object.keys(next.channels)).toEqual(["c1", "c2"]);
    expect([...next.online]).toEqual(["u3"]);
    expect(next.cursors).toEqual({});
    expect(next.peopleTotal).toBe(12);
    expect(next.fresh.size).toBe(0);
    expect(next.threads).toEqual({});
    expect(next.active).toBe("c2");
    expect(run(state, { type: "load", people: [], channels: [aChannel({ id: "c1", isDefault: true })] }).active).toBe("c1");
    expect(run(state, { type: "load", people: [], channels: [aChannel({ id: "c1" }), aChannel({ id: "c3" })], keepActive: "c3" }).active).toBe("c3");
  });

  it("\"load\" from the cache after a fresh load leaves fresh, threads and cursors alone", () => {
    const state = base({ fresh: new Set(["c1"]), threads: { p: [msg("r", 1)] }, cursors: { channel: "next", dm: null } });
    const next = run(state, { type: "load", people: [], channels: [aChannel({ id: "c1" })], fromCache: true });
    expect(next.fresh).toBe(state.fresh);
    expect(next.threads).toBe(state.threads);
    expect(next.cursors).toBe(state.cursors);
  });

  it("\"conversations\" merges, stores a cursor even when null, and picks a default only when none is active", () => {
    const state = base({ cursors: { channel: "a", dm: "b" } });
    const next = run(state, { type: "conversations", channels: [aChannel({ id: "c1" })], kind: "dm", cursor: null });
    expect(next.cursors).toEqual({ channel: "a", dm: null });
    expect(next.active).toBe("c1");
    expect(run(next, { type: "conversations", channels: [aChannel({ id: "c0", isDefault: true })] }).active).toBe("c1");
  });

  it("\"refreshConversations\" drops a member conversation gone from a complete list, keeps one older than an incomplete page", () => {
    const old = (id: string, minute: number, over: Partial<Channel> = {}) => aChannel({ id, lastMessageAt: at(minute), ...over });
    const state = base({
      channels: {
        gone: old("gone", 30),
        deep: old("deep", 5),
        recentGone: old("recentGone", 40),
        dmGone: old("dmGone", 1, { kind: "dm" }),
        foreign: old("foreign", 50, { isMember: false }),
        archived: old("archived", 50, { archived: true }),
      },
      active: "archived",
      cursors: { channel: "p2", dm: "q2" },
    });
    const next = run(state, {
      type: "refreshConversations",
      channels: [old("c1", 20), old("c2", 45), old("d1", 10, { kind: "dm" })],
      cursors: { channel: "p9", dm: null },
    });
    // Channels: the page is incomplete and reaches back to minute 20; dms are complete.
    expect(Object.keys(next.channels)).toEqual(["deep", "foreign", "archived", "c1", "c2", "d1"]);
    expect(next.cursors).toEqual({ channel: "p9", dm: null });
    expect(next.active).toBe("archived");
  });

  it("\"people\" keeps a stored title and level the list lacks, and only adds to online", () => {
    const state = base({ people: { u2: aPerson({ userId: "u2", title: "Cook", level: 3 }) }, online: new Set(["u2"]) });
    const lacking = { ...aPerson({ userId: "u2", name: "Ben", online: false }) } as Record<string, unknown>;
    delete lacking.title;
    delete lacking.level;
    const next = run(state, { type: "people", people: [lacking as never, aPerson({ userId: "u3", online: true })] });
    expect(next.people.u2).toMatchObject({ name: "Ben", title: "Cook", level: 3 });
    expect([...next.online].sort()).toEqual(["u2", "u3"]);
  });

  it("\"open\" keeps an unread hold only on its own conversation and a thread pane only when its parent is there", () => {
    const parent = msg("p", 1);
    const state = base({
      channels: { c1: aChannel({ id: "c1" }), c2: aChannel({ id: "c2" }) },
      messages: { c1: [parent] },
      pane: { kind: "thread", id: "p" },
      unreadHold: { channelId: "c1", since: at(0) },
      active: "c2",
    });
    const toC1 = run(state, { type: "open", id: "c1" });
    expect(toC1.pane).toEqual({ kind: "thread", id: "p" });
    expect(toC1.unreadHold).toEqual({ channelId: "c1", since: at(0) });
    const toC2 = run(toC1, { type: "open", id: "c2" });
    expect(toC2.pane).toBeNull();
    expect(toC2.unreadHold).toBeNull();
    const profile = run({ ...state, pane: { kind: "profile", userId: "u2" } }, { type: "open", id: "c2" });
    expect(profile.pane).toEqual({ kind: "profile", userId: "u2" });
  });

  it("\"holdUnread\" counts the later loaded messages, at least 1", () => {
    const state = withConversation([msg("a", 1), msg("b", 2), msg("c", 3)]);
    const held = run(state, { type: "holdUnread", channelId: "c1", since: "2025-01-01T09:01:59.999Z" });
    expect(held.channels.c1).toMatchObject({ unreadCount: 2, lastReadAt: "2025-01-01T09:01:59.999Z" });
    const last = run(state, { type: "holdUnread", channelId: "c1", since: "2025-01-01T09:02:59.999Z" });
    expect(last.channels.c1.unreadCount).toBe(1);
    const notLoaded = run(withConversation([msg("a", 1)]), { type: "holdUnread", channelId: "c1", since: "2025-01-01T09:00:59.999Z" });
    expect(notLoaded.channels.c1.unreadCount).toBe(1);
    expect(notLoaded.unreadHold).toEqual({ channelId: "c1", since: "2025-01-01T09:00:59.999Z" });
    expect(run(held, { type: "read", channelId: "c1" }).unreadHold).toBeNull();
  });

  it("\"read\" keeps where the unread began for the view, until another conversation opens", () => {
    const state = base({ channels: { c1: aChannel({ id: "c1", unreadCount: 3, lastReadAt: at(1) }), c2: aChannel({ id: "c2" }) } });
    const read = run(state, { type: "read", channelId: "c1" });
    expect(read.readFrom).toEqual({ channelId: "c1", since: at(1), count: 3 });
    // A second read of the same conversation (nothing unread) leaves it.
    expect(run(read, { type: "read", channelId: "c1" }).readFrom).toEqual(read.readFrom);
    expect(run(read, { type: "open", id: "c1" }).readFrom).toEqual(read.readFrom);
    expect(run(read, { type: "open", id: "c2" }).readFrom).toBeNull();
  });

  it("\"unread\" counts member conversations, and a dm as a mention", () => {
    const state = base({
      channels: { c1: aChannel({ id: "c1" }), d1: aChannel({ id: "d1", kind: "dm" }), x: aChannel({ id: "x", isMember: false }) },
    });
    const next = run(
      state,
      { type: "unread", channelId: "c1", mention: false },
      { type: "unread", channelId: "c1", mention: true },
      { type: "unread", channelId: "d1", mention: false },
      { type: "unread", channelId: "x", mention: true },
    );
    expect(next.channels.c1).toMatchObject({ unreadCount: 2, mentionCount: 1 });
    expect(next.channels.d1).toMatchObject({ unreadCount: 1, mentionCount: 1 });
    expect(next.channels.x).toBe(state.channels.x);
  });

  it("\"threadReply\" and \"threadRead\" move the parent's count and the conversation's, never below 0", () => {
    const parent = msg("p", 1, { threadUnread: 3 });
    const state = {
      ...withConversation([parent], { threadUnreadCount: 3 }),
      parents: { p: parent },
    };
    const read = run(state, { type: "threadRead", channelId: "c1", threadId: "p" });
    expect(read.channels.c1.threadUnreadCount).toBe(0);
    expect(read.messages.c1[0].threadUnread).toBe(0);
    expect(read.parents.p.threadUnread).toBe(0);
    const low = { ...state, channels: { c1: { ...state.channels.c1, threadUnreadCount: 1 } } };
    expect(run(low, { type: "threadRead", channelId: "c1", threadId: "p" }).channels.c1.threadUnreadCount).toBe(0);
    const reply = run(read, { type: "threadReply", channelId: "c1", threadId: "p" }, { type: "threadReply", channelId: "c1", threadId: "p" });
    expect(reply.channels.c1.threadUnreadCount).toBe(2);
    expect(reply.parents.p.threadUnread).toBe(2);
  });
});

describe("chatReducer: pages", () => {
  it("an older page goes in front; a latest page replaces what it covers and keeps newer arrivals", () => {
    const state = withConversation([msg("b", 5), msg("c", 6), msg("live", 9)]);
    const older = run(state, { type: "page", channelId: "c1", messages: [msg("a", 1), msg("b", 5)], hasMore: true, older: true });
    expect(ids(older.messages.c1)).toEqual(["a", "b", "c", "live"]);
    expect(older.hasMore.c1).toBe(true);
    expect(older.fresh.has("c1")).toBe(true);
    const latest = run(state, { type: "page", channelId: "c1", messages: [msg("c", 6), msg("d", 7)], hasMore: false, older: false });
    expect(ids(latest.messages.c1)).toEqual(["c", "d", "live"]);
  });

  it("a latest page with more before it keeps the history loaded before it when it joins it, not across a gap", () => {
    const state = run(withConversation([msg("b", 5), msg("c", 6), msg("live", 9)]), {
      type: "page", channelId: "c1", messages: [msg("a", 1)], hasMore: false, older: true,
    });
    const joined = run(state, { type: "page", channelId: "c1", messages: [msg("c", 6), msg("d", 7)], hasMore: true, older: false });
    expect(ids(joined.messages.c1)).toEqual(["a", "b", "c", "d", "live"]);
    expect(joined.hasMore.c1).toBe(false);
    const gap = run(state, { type: "page", channelId: "c1", messages: [msg("x", 7), msg("y", 8)], hasMore: true, older: false });
    expect(ids(gap.messages.c1)).toEqual(["x", "y", "live"]);
    expect(gap.hasMore.c1).toBe(true);
  });

  describe("a latest page made before a frame that came on its way does not undo the frame", () => {
    // The conversation is not loaded yet when its page is asked for, at 9:05.
    const asked = Date.parse(at(5));
    const unloaded = base({ channels: { c1: aChannel({ id: "c1" }) }, active: "c1" });
    const latest = (messages: Message[], when = asked): ChatAction => ({ type: "page", channelId: "c1", messages, hasMore: true, older: false, asked: when });
    const poll = (mine: string[] | null, votes: number) =>
      msg("p", 2, { kind: "poll", payload: { question: "Lunch?", options: [{ id: "a", text: "Soup", votes }], mine, closed: false } as never });
    const mineOf = (m: Message | undefined) => (m?.payload as { mine?: unknown } | null)?.mine;

    it("a thread's count, a new message and a deletion come through; an older edit and a frame from before the ask do not", () => {
      const framed = run(
        unloaded,
        { type: "upsert", message: msg("p", 2, { replyCount: 3 }), at: asked + 5 },
        { type: "upsert", message: msg("new", 9), at: asked + 6 },
        { type: "upsert", message: msg("old", 0, { body: "edited" }), at: asked + 7 },
        { type: "upsert", message: msg("gone", 4, { deleted: true }), at: asked + 8 },
        { type: "upsert", message: msg("q", 3, { body: "before" }), at: asked - 1 },
      );
      const stale = [msg("p", 2, { replyCount: 2 }), msg("q", 3, { body: "in page" }), msg("gone", 4)];
      const paged = run(framed, latest(stale));
      expect(ids(paged.messages.c1)).toEqual(["p", "q", "new"]);
      expect(paged.messages.c1![0].replyCount).toBe(3);
      expect(paged.messages.c1![1].body).toBe("in page");
      // A page asked for after the frames holds them: it is taken as it is.
      const later = run(paged, latest([msg("p", 2, { replyCount: 4 })], asked + 10));
      expect(later.messages.c1![0].replyCount).toBe(4);
    });

    it("pages answered out of order: the one asked first is as stale when it comes last", () => {
      const framed = run(unloaded, { type: "upsert", message: msg("p", 2, { body: "edited" }), at: asked + 5 });
      const stale = [msg("p", 2, { body: "first" })];
      const both = run(framed, latest([msg("p", 2, { body: "edited" })], asked + 10), latest(stale));
      expect(both.messages.c1![0].body).toBe("edited");
    });

    it("reactions and the user's own vote that came after the frame stay", () => {
      const framed = run(
        unloaded,
        { type: "upsert", message: msg("r", 2), at: asked + 5 },
        { type: "reactions", channelId: "c1", messageId: "r", threadId: null, reactions: [{ emoji: "👍", count: 1, userIds: ["u2"], mine: false }] as never },
        { type: "upsert", message: poll(null, 1), at: asked + 6 },
      );
      const paged = run(framed, latest([msg("r", 2), poll(["a"], 1)]));
      expect(paged.messages.c1![0].reactions).toHaveLength(1);
      // The broadcast carried no choice: the page's is kept.
      expect(mineOf(paged.messages.c1![1])).toEqual(["a"]);
      // The user's own answer after the broadcast goes over it.
      const voted = run(framed, { type: "upsert", message: poll(["a"], 2) }, latest([poll([], 0)]));
      expect(mineOf(voted.messages.c1!.at(-1))).toEqual(["a"]);
    });

    it("an empty page takes only messages made after the ask", () => {
      const framed = run(
        unloaded,
        { type: "upsert", message: msg("old", 0, { body: "edited" }), at: asked + 5 },
        { type: "upsert", message: msg("new", 9), at: asked + 6 },
      );
      expect(ids(run(framed, latest([])).messages.c1)).toEqual(["new"]);
    });
  });

  it("frames are kept for a while and in a bounded number, over all conversations", () => {
    let state = base({ channels: { c1: aChannel({ id: "c1" }) } });
    for (let i = 0; i < 300; i++) state = run(state, { type: "upsert", message: msg(`m${i}`, i % 60, { channelId: `c${i}` }), at: i });
    expect(state.arrivals.length).toBe(200);
    expect(state.arrivals.at(-1)!.message.id).toBe("m299");
    // The same message again replaces its entry.
    state = run(state, { type: "upsert", message: msg("m299", 1, { channelId: "c299", body: "again" }), at: 300 });
    expect(state.arrivals.length).toBe(200);
    state = run(state, { type: "upsert", message: msg("late", 59), at: 300 + 120_000 });
    expect(state.arrivals.map((a) => a.message.id)).toEqual(["late"]);
  });

  it("an empty latest page keeps only what arrived after it was asked for", () => {
    const state = withConversation([msg("stale", 1), msg("arrived", 9)]);
    const asked = Date.parse(at(5));
    const next = run(state, { type: "page", channelId: "c1", messages: [], hasMore: false, older: false, asked });
    expect(ids(next.messages.c1)).toEqual(["arrived"]);
    const unasked = run(state, { type: "page", channelId: "c1", messages: [], hasMore: false, older: false });
    expect(ids(unasked.messages.c1)).toEqual([]);
  });

  it("a cache page only fills a conversation neither loaded nor fresh, and never marks it fresh", () => {
    const state = base({ channels: { c1: aChannel({ id: "c1" }) } });
    const cached = run(state, { type: "page", channelId: "c1", messages: [msg("a", 1)], hasMore: true, older: false, fromCache: true });
    expect(ids(cached.messages.c1)).toEqual(["a"]);
    expect(cached.fresh.has("c1")).toBe(false);
    const freshEmpty = { ...state, fresh: new Set(["c1"]) };
    expect(run(freshEmpty, { type: "page", channelId: "c1", messages: [msg("a", 1)], hasMore: true, older: false, fromCache: true })).toBe(freshEmpty);
  });

  it("while reading a window in history, a latest page and a new message are both left out", () => {
    const state = run(withConversation([]), { type: "around", channelId: "c1", messages: [msg("h1", 1), msg("h2", 2)], hasMore: true, hasNewer: true });
    expect(state.newer.c1).toBe(true);
    expect(run(state, { type: "page", channelId: "c1", messages: [msg("z", 9)], hasMore: true, older: false })).toBe(state);
    const live = run(state, { type: "upsert", message: msg("new", 9) });
    expect(ids(live.messages.c1)).toEqual(["h1", "h2"]);
    expect(live.channels.c1.lastMessageAt).toBe(at(9));
    const edited = run(state, { type: "upsert", message: msg("h2", 2, { body: "edited" }) });
    expect(edited.messages.c1[1].body).toBe("edited");
    const joined = run(state, { type: "newerPage", channelId: "c1", messages: [msg("h2", 2), msg("h3", 3)], hasNewer: false });
    expect(ids(joined.messages.c1)).toEqual(["h1", "h2", "h3"]);
    expect(joined.newer.c1).toBe(false);
  });

  describe("a page lands only in the list it was asked for, where it fits", () => {
    // A stretch of history (h1..h3, 9:01 to 9:03) was opened at 9:10; the latest page (l1, l2) replaced it at 9:20.
    const opened = Date.parse(at(10));
    const jumped = Date.parse(at(20));
    const stretch = run(withConversation([]), {
      type: "around", channelId: "c1", messages: [msg("h1", 1), msg("h2", 2), msg("h3", 3)], hasMore: true, hasNewer: true, asked: opened,
    });
    const latest = run(stretch, {
      type: "around", channelId: "c1", messages: [msg("l1", 50), msg("l2", 51)], hasMore: true, hasNewer: false, asked: jumped,
    });
    const between = opened + 1000;
    it.each<[string, ChatState, ChatAction]>([
      ["a newer page asked below a stretch that was replaced", latest,
        { type: "newerPage", channelId: "c1", messages: [msg("h4", 4), msg("h5", 5)], hasNewer: true, after: "h3", asked: between }],
      ["a newer page asked before the replacement, though its row is still loaded", run(latest, { type: "around", channelId: "c1", messages: [msg("h3", 3)], hasMore: true, hasNewer: true, asked: jumped + 1 }),
        { type: "newerPage", channelId: "c1", messages: [msg("h4", 4)], hasNewer: true, after: "h3", asked: between }],
      ["a newer page while the list already reaches the newest", latest,
        { type: "newerPage", channelId: "c1", messages: [msg("n1", 52)], hasNewer: false, after: "l2", asked: jumped + 5 }],
      ["an older page asked above a row no longer loaded", latest,
        { type: "page", channelId: "c1", messages: [msg("h0", 0)], hasMore: true, older: true, before: "h1", asked: jumped + 5 }],
      ["an older page asked before the replacement", latest,
        { type: "page", channelId: "c1", messages: [msg("k1", 40)], hasMore: true, older: true, before: "l1", asked: between }],
      ["a latest page asked before the list was replaced", latest,
        { type: "page", channelId: "c1", messages: [msg("l1", 50)], hasMore: true, older: false, asked: between }],
      ["a stretch asked before the one that landed", latest,
        { type: "around", channelId: "c1", messages: [msg("h1", 1)], hasMore: true, hasNewer: true, asked: opened }],
    ])("dropped: %s", (_, state, action) => {
      expect(chatReducer(state, action)).toBe(state);
    });

    it("a page for the list as it is goes in by time, not at its end or its front (an older one first on equal times)", () => {
      const newer = run(stretch, { type: "newerPage", channelId: "c1", messages: [msg("h2b", 2), msg("h4", 4)], hasNewer: true, after: "h3", asked: between });
      expect(ids(newer.messages.c1)).toEqual(["h1", "h2", "h2b", "h3", "h4"]);
      expect(newer.newer.c1).toBe(true);
      const older = run(stretch, { type: "page", channelId: "c1", messages: [msg("g1", 0), msg("h2c", 2)], hasMore: true, older: true, before: "h1", asked: between });
      expect(ids(older.messages.c1)).toEqual(["g1", "h1", "h2c", "h2", "h3"]);
      expect(older.hasMore.c1).toBe(true);
    });

    it.each<[string, ChatAction, "hasMore" | "newer"]>([
      ["an older page of rows already loaded", { type: "page", channelId: "c1", messages: [msg("h1", 1), msg("h2", 2)], hasMore: true, older: true, before: "h1" }, "hasMore"],
      ["an empty older page that says there is more", { type: "page", channelId: "c1", messages: [], hasMore: true, older: true, before: "h1" }, "hasMore"],
      ["a newer page of rows already loaded", { type: "newerPage", channelId: "c1", messages: [msg("h3", 3)], hasNewer: true, after: "h3" }, "newer"],
      ["an empty newer page that says there is more", { type: "newerPage", channelId: "c1", messages: [], hasNewer: true, after: "h3" }, "newer"],
    ])("%s ends the loading that way", (_, action, flag) => {
      const next = run(stretch, action);
      expect(ids(next.messages.c1)).toEqual(["h1", "h2", "h3"]);
      expect(next[flag].c1).toBe(false);
    });
  });

  it("a reconnection: a frame before the drop, a message only in the reload, a frame between ready and the page show once, in order", () => {
    let state = withConversation([msg("a", 1)]);
    state = run(state, { type: "upsert", message: msg("before-drop", 2) }, { type: "connected", value: false });
    // Down: "missed" is posted but never arrives by frame.
    state = run(state, { type: "connected", value: true });
    const asked = Date.parse(at(3));
    state = run(state, { type: "load", people: [], channels: [aChannel({ id: "c1" })] });
    state = run(state, { type: "upsert", message: msg("between", 4) });
    state = run(state, {
      type: "page",
      channelId: "c1",
      messages: [msg("a", 1), msg("before-drop", 2), msg("missed", 3)],
      hasMore: false,
      older: false,
      asked,
    });
    expect(ids(state.messages.c1)).toEqual(["a", "before-drop", "missed", "between"]);
    expect(state.fresh.has("c1")).toBe(true);
  });

  it("\"thread\" replaces or prepends replies and keeps the parent", () => {
    const parent = msg("p", 1);
    const state = run(base(), { type: "thread", parent, replies: [msg("r2", 3), msg("r3", 4)], hasMore: true });
    expect(ids(state.threads.p)).toEqual(["r2", "r3"]);
    expect(state.parents.p).toBe(parent);
    expect(state.threadMore.p).toBe(true);
    const older = run(state, { type: "thread", parent, replies: [msg("r1", 2), msg("r2", 3)], older: true });
    expect(ids(older.threads.p)).toEqual(["r1", "r2", "r3"]);
    expect(older.threadMore.p).toBe(false);
  });
});

describe("chatReducer: threads", () => {
  const parent = msg("p", 1, { replyCount: 3 });
  const reply = (id: string, minute: number, over: Partial<Message> = {}) => msg(id, minute, { threadId: "p", ...over });
  const openThread = (replies: Message[] | null, more = false) => {
    const state = base({ pane: { kind: "thread", id: "p" }, parents: { p: parent } });
    return replies ? run(state, { type: "thread", parent, replies, hasMore: more }) : state;
  };
  const newest = (replies: Message[], hasMore = false, asked?: number): ChatAction => ({ type: "thread", parent, replies, hasMore, asked });

  it("a full load keeps the open thread's replies on screen and makes every thread stale; closed ones are forgotten", () => {
    let state = openThread([reply("r1", 2)]);
    state = run(state, { type: "thread", parent: msg("q", 1), replies: [msg("s1", 2, { threadId: "q" })], hasMore: false });
    expect([...state.freshThreads].sort()).toEqual(["p", "q"]);
    const loaded = run(state, { type: "load", people: [], channels: [aChannel({ id: "c1" })] });
    expect(loaded.threads).toEqual({ p: state.threads.p });
    expect(loaded.freshThreads.size).toBe(0);
    const cached = run(state, { type: "load", people: [], channels: [aChannel({ id: "c1" })], fromCache: true });
    expect(cached.freshThreads).toBe(state.freshThreads);
  });

  type Case = [name: string, loaded: Message[], more: boolean, page: ChatAction, replies: string[], moreAfter: boolean];
  it.each<Case>([
    ["the first page replaces nothing", [], false, newest([reply("r1", 2)], true), ["r1"], true],
    ["replies it covers are replaced, later ones from frames stay", [reply("r1", 2), reply("late", 9)], false, newest([reply("r1", 2), reply("r2", 3)]), ["r1", "r2", "late"], false],
    ["earlier replies it joins stay, with their more", [reply("r1", 2), reply("r2", 3)], true, newest([reply("r2", 3), reply("r3", 4)], true), ["r1", "r2", "r3"], true],
    ["across a gap it replaces all", [reply("r1", 2), reply("r2", 3)], false, newest([reply("r5", 6), reply("r6", 7)], true), ["r5", "r6"], true],
    ["an empty page keeps only what came after it was asked for", [reply("gone", 2), reply("new", 20)], false, newest([], false, Date.parse(at(10))), ["new"], false],
  ])("a newest page of replies: %s", (_, loaded, more, page, replies, moreAfter) => {
    const state = loaded.length ? openThread(loaded, more) : openThread(null);
    const next = run({ ...state, freshThreads: new Set() }, page);
    expect(ids(next.threads.p)).toEqual(replies);
    expect(next.threadMore.p).toBe(moreAfter);
    expect(next.freshThreads.has("p")).toBe(true);
  });

  it("an older page of replies leaves the thread as fresh as it was", () => {
    const state = { ...openThread([reply("r2", 3)], true), freshThreads: new Set<string>() };
    const next = run(state, { type: "thread", parent, replies: [reply("r1", 2)], hasMore: false, older: true });
    expect(ids(next.threads.p)).toEqual(["r1", "r2"]);
    expect(next.freshThreads.size).toBe(0);
  });

  it("a reconnection: the open thread keeps its replies, gets those posted meanwhile and one that came on the page's way, in order", () => {
    let state = openThread([reply("r1", 2)]);
    state = run(state, { type: "connected", value: false });
    // Down: "missed" is posted but never arrives by frame.
    state = run(state, { type: "connected", value: true }, { type: "load", people: [], channels: [aChannel({ id: "c1" })] });
    expect(ids(state.threads.p)).toEqual(["r1"]);
    const asked = Date.parse(at(4));
    state = run(state, { type: "upsert", message: reply("between", 5) });
    state = run(state, newest([reply("r1", 2), reply("missed", 3)], false, asked));
    expect(ids(state.threads.p)).toEqual(["r1", "missed", "between"]);
  });

  it("a reply lands in the thread open in the pane while its first page is on its way, and the page keeps it", () => {
    let state = openThread(null);
    state = run(state, { type: "upsert", message: reply("new", 5) }, { type: "upsert", message: msg("elsewhere", 5, { threadId: "q" }) });
    expect(ids(state.threads.p)).toEqual(["new"]);
    expect(state.threads.q).toBeUndefined();
    state = run(state, newest([reply("r1", 2)], false, Date.parse(at(4))));
    expect(ids(state.threads.p)).toEqual(["r1", "new"]);
  });
});

describe("chatReducer: own messages and upserts", () => {
  const copy = (clientId: string, over: Partial<Message> = {}) =>
    msg(clientId, 5, { clientId, senderId: "u1", body: "hello", pending: "sending", ...over });

  it("pending, frame, REST answer, late pending: one copy", () => {
    let state = withConversation([msg("a", 1)]);
    state = run(state, { type: "pending", message: copy("c_1") });
    expect(state.pending).toHaveLength(1);
    const real = msg("m9", 6, { clientId: "c_1", senderId: "u1", body: "hello" });
    state = run(state, { type: "upsert", message: real });
    state = run(state, { type: "upsert", message: real });
    const late = run(state, { type: "pending", message: copy("c_1") });
    expect(late).toBe(state);
    expect(state.pending).toHaveLength(0);
    expect(ids(state.messages.c1)).toEqual(["a", "m9"]);
  });

  it("a service answer without clientId retires the copy with the same conversation, thread and body", () => {
    let state = withConversation([]);
    state = run(state, { type: "pending", message: copy("c_1", { body: "other" }) }, { type: "pending", message: copy("c_2") });
    state = run(state, { type: "upsert", message: msg("m9", 6, { senderId: "u1", body: "hello" }) });
    expect(state.pending.map((m) => m.clientId)).toEqual(["c_1"]);
    expect(state.messages.c1[0].clientId).toBe("c_2");
    // The late pending of the retired copy finds the real message by the client id it took.
    expect(run(state, { type: "pending", message: copy("c_2") })).toBe(state);
  });

  it("a pending copy replaces the earlier copy with its client id; unpend removes it", () => {
    const state = run(withConversation([]), { type: "pending", message: copy("c_1") }, { type: "pending", message: copy("c_1", { pending: "failed", error: "Not sent." }) });
    expect(state.pending).toEqual([copy("c_1", { pending: "failed", error: "Not sent." })]);
    expect(run(state, { type: "unpend", clientId: "c_1" }).pending).toEqual([]);
  });

  it("a top-level message moves the conversation's time, keeps its thread count, replaces its parent entry", () => {
    const state = {
      ...withConversation([msg("a", 1, { threadUnread: 2 })], { lastMessageAt: at(1) }),
      parents: { a: msg("a", 1, { threadUnread: 2 }) },
    };
    const next = run(state, { type: "upsert", message: msg("a", 1, { body: "edited", replyCount: 4 }) }, { type: "upsert", message: msg("b", 7) });
    expect(next.messages.c1.map((m) => [m.id, m.threadUnread ?? 0])).toEqual([["a", 2], ["b", 0]]);
    expect(next.parents.a.body).toBe("edited");
    expect(next.channels.c1.lastMessageAt).toBe(at(7));
    expect(run(next, { type: "upsert", message: msg("old", 0) }).channels.c1.lastMessageAt).toBe(at(7));
  });

  it("a deleted message leaves the list unless it has replies; nothing loads into a list not loaded", () => {
    const state = withConversation([msg("a", 1), msg("b", 2, { replyCount: 1 })]);
    const next = run(state, { type: "upsert", message: msg("a", 1, { deleted: true }) }, { type: "upsert", message: msg("b", 2, { deleted: true, replyCount: 1 }) });
    expect(ids(next.messages.c1)).toEqual(["b"]);
    expect(next.messages.c1[0].deleted).toBe(true);
    const elsewhere = run(state, { type: "upsert", message: msg("x", 3, { channelId: "c2" }) });
    expect(Object.hasOwn(elsewhere.messages, "c2")).toBe(false);
  });

  it("replies go into loaded threads, sorted; deleted ones leave", () => {
    const state = run(base(), { type: "thread", parent: msg("p", 1), replies: [msg("r1", 2), msg("r3", 4)], hasMore: false });
    const next = run(state, { type: "upsert", message: msg("r2", 3, { threadId: "p" }) }, { type: "upsert", message: msg("r1", 2, { threadId: "p", deleted: true }) });
    expect(ids(next.threads.p)).toEqual(["r2", "r3"]);
  });

  it("a poll broadcast keeps the user's own choice", () => {
    const poll = (mine: string[] | null) =>
      msg("poll", 1, { kind: "poll", payload: { question: "?", options: [], multiple: false, closed: false, mine, counts: {}, voters: {} } });
    const state = withConversation([poll(["o1"])]);
    const next = run(state, { type: "upsert", message: poll(null) });
    expect((next.messages.c1[0].payload as { mine: string[] }).mine).toEqual(["o1"]);
    const fresh = run(withConversation([]), { type: "upsert", message: poll(null) });
    expect((fresh.messages.c1[0].payload as { mine: string[] }).mine).toEqual([]);
  });

  it("a booked call that has not ended shows on its conversation, the later start winning", () => {
    const call = (id: string, startsAt: string, endsAt: string) =>
      msg(id, 1, { kind: "call", senderId: "u2", payload: { startsAt, endsAt, invitedUserIds: ["u3"] } as never });
    const future = new Date(Date.now() + 3_600_000).toISOString();
    const past = new Date(Date.now() - 3_600_000).toISOString();
    const state = withConversation([]);
    const booked = run(state, { type: "upsert", message: call("v1", at(30), future) });
    expect(booked.channels.c1.velmo).toEqual({ messageId: "v1", startsAt: at(30), endsAt: future, by: "u2", invited: ["u3"] });
    expect(run(booked, { type: "upsert", message: call("v0", at(10), future) }).channels.c1.velmo?.messageId).toBe("v1");
    expect(run(booked, { type: "upsert", message: call("v2", at(40), future) }).channels.c1.velmo?.messageId).toBe("v2");
    expect(run(state, { type: "upsert", message: call("v3", at(30), past) }).channels.c1.velmo).toBeUndefined();
  });

  it("\"reactions\" replaces them in the conversation, in parents, or in the thread", () => {
    const heart = [{ emoji: "❤️", count: 1, users: ["u2"] }];
    const state = {
      ...run(withConversation([msg("a", 1)]), { type: "thread", parent: msg("a", 1), replies: [msg("r", 2, { threadId: "a" })] }),
    };
    const top = run(state, { type: "reactions", messageId: "a", channelId: "c1", threadId: null, reactions: heart });
    expect(top.messages.c1[0].reactions).toEqual(heart);
    expect(top.parents.a.reactions).toEqual(heart);
    const reply = run(state, { type: "reactions", messageId: "r", channelId: "c1", threadId: "a", reactions: heart });
    expect(reply.threads.a[0].reactions).toEqual(heart);
    expect(reply.messages.c1).toBe(state.messages.c1);
  });
});

describe("chatReducer: people, typing and counters", () => {
  it("\"status\" changes a known person, leaving an absent custom or away alone", () => {
    const custom = { emoji: "🌴", text: "Away", until: null };
    const state = base({ people: { u2: aPerson({ userId: "u2", custom, away: true }) } });
    const next = run(state, { type: "status", userId: "u2", status: "focus" });
    expect(next.people.u2).toMatchObject({ status: "focus", custom, away: true });
    expect(run(next, { type: "status", userId: "u2", status: null, custom: null, away: false }).people.u2).toMatchObject({
      status: null,
      custom: null,
      away: false,
    });
  });

  it("presence, online, saved and save keep sets of ids", () => {
    const state = run(base(), { type: "online", ids: ["u2", "u3"] }, { type: "presence", userId: "u3", online: false }, { type: "presence", userId: "u4", online: true });
    expect([...state.online]).toEqual(["u2", "u4"]);
    const saved = run(state, { type: "save", messageId: "m1", on: true });
    expect([...saved.saved!]).toEqual(["m1"]);
    expect(run(saved, { type: "saved", ids: ["m2"] }).saved).toEqual(new Set(["m2"]));
    expect(run(saved, { type: "save", messageId: "m1", on: false }).saved).toEqual(new Set());
  });

  it("typing entries come and go per scope", () => {
    const state = run(base(), { type: "typing", key: "c1:", userId: "u2", name: "Ben", at: 5 }, { type: "typing", key: "c1:", userId: "u3", name: "Cy", at: 6 });
    expect(state.typing).toEqual({ "c1:": { u2: { name: "Ben", at: 5 }, u3: { name: "Cy", at: 6 } } });
    const done = run(state, { type: "typingDone", key: "c1:", userId: "u2" }, { type: "typingDone", key: "c1:", userId: "u3" });
    expect(done.typing).toEqual({});
  });

  it("an activity count asked for before the user looked does not bring the badge back", () => {
    const seen = run(base(), { type: "activityUnread", count: 4, more: true, asked: 100 }, { type: "activitySeen", at: 200 });
    expect(seen).toMatchObject({ activityUnread: 0, activityMore: false, activitySeenAt: 200 });
    expect(run(seen, { type: "activityUnread", count: 4, more: false, asked: 150 })).toBe(seen);
    expect(run(seen, { type: "activityUnread", count: 1, more: false, asked: 250 }).activityUnread).toBe(1);
  });
});
