import { describe, expect, it } from "vitest";
import { clipCodePoints, clipGraphemes } from "../../core/clipGraphemes";
import { scheduledDelay, trayCount } from "../../core/chatRules";
import type { ChatState } from "../../core/chatState";
import { aChannel, aScheduled } from "../../core/testing/builders";
import type { Channel } from "../../core/records";
import { parseMessageLink } from "../../core/messageLink";
import { nextWithNews } from "./jumpToNews";
import { badgeText, railBadges } from "./railBadges";
import { shortcutOf, modLabel } from "./shortcuts";
import { dmsView, sidebarLists } from "./sidebarLists";
import { SIDEBAR_MAX, SIDEBAR_MIN, clampWidth, widthFrom } from "./sidebarWidth";

const ME = "u1";
const map = (...cs: Channel[]) => Object.fromEntries(cs.map((c) => [c.id, c]));
const at = (minute: number) => `2026-01-01T10:${String(minute).padStart(2, "0")}:00.000Z`;

describe("sidebar width", () => {
  it.each([
    [null, 320],
    ["", 320],
    ["abc", 320],
    ["0", 320],
    ["1000", 480],
    ["100", 240],
    ["300.6", 301],
    ["-50", 240],
  ])("stored %j gives %i", (stored, px) => {
    expect(widthFrom(stored)).toBe(px);
  });

  it("arrow steps stop at both ends", () => {
    expect(clampWidth(SIDEBAR_MIN - 16)).toBe(240);
    expect(clampWidth(SIDEBAR_MAX + 16)).toBe(480);
  });
});

describe("next conversation with something new", () => {
  const a = aChannel({ id: "a", unreadCount: 2, mentionCount: 1, lastMessageAt: at(1) });
  const b = aChannel({ id: "b", unreadCount: 1, lastMessageAt: at(5) });
  const c = aChannel({ id: "c", unreadCount: 1, lastMessageAt: at(3) });
  const quiet = aChannel({ id: "q", lastMessageAt: at(9) });
  const muted = aChannel({ id: "m", unreadCount: 4, muted: true });
  const all = map(a, b, c, quiet, muted);

  it.each([
    ["nothing new", map(quiet, muted), "q", 1, null],
    ["only the open one", map(a, quiet), "a", 1, null],
    ["not listed, down: the first", all, "q", 1, "a"],
    ["not listed, up: the last", all, "q", -1, "c"],
    ["down from the middle", all, "b", 1, "c"],
    ["wraps at the end", all, "c", 1, "a"],
    ["wraps at the start", all, "a", -1, "c"],
  ] as const)("%s", (_name, channels, active, direction, expected) => {
    expect(nextWithNews(channels, active, null, direction)).toBe(expected);
  });

  it("keeps the conversation last reached in the list so jumps go round", () => {
    const read = { ...b, unreadCount: 0 };
    expect(nextWithNews(map(a, read, c), "b", "b", 1)).toBe("c");
  });
});

describe("sidebar orders", () => {
  const state = (channels: Channel[], navigation: Record<string, unknown> = {}, active: string | null = null) =>
    ({
      channels: map(...channels),
      prefs: { prefs: { navigation } },
      active,
      me: ME,
      people: {},
    }) as unknown as Pick<ChatState, "channels" | "prefs" | "active" | "me" | "people">;

  const general = aChannel({ id: "general", name: "general", isDefault: true, createdAt: at(0) });
  const design = aChannel({ id: "design", name: "design", unreadCount: 1, lastMessageAt: at(8) });
  const ops = aChannel({ id: "ops", name: "ops", lastMessageAt: at(9) });
  const apps = aChannel({ id: "apps", name: "apps", lastMessageAt: at(2) });
  const old = aChannel({ id: "old", name: "old", archived: true, lastMessageAt: at(30) });
  const notMember = aChannel({ id: "far", name: "far", isMember: false, lastMessageAt: at(31) });
  const dmBen = aChannel({ id: "d-ben", kind: "dm", name: null, memberIds: [ME, "u2"], lastMessageAt: at(4) });
  const dmEli = aChannel({ id: "d-eli", kind: "dm", name: null, memberIds: [ME, "u3"], lastMessageAt: at(6) });
  const all = [general, design, ops, apps, old, notMember, dmBen, dmEli];
  const ids = (cs: Channel[]) => cs.map((c) => c.id);

  it("channels: default first, then newest; archived and non-member ones never", () => {
    const lists = sidebarLists(state(all));
    expect(ids(lists.channels)).toEqual(["general", "ops", "design", "apps"]);
    expect(ids(lists.dms)).toEqual(["d-eli", "d-ben"]);
    expect(lists.unreads).toEqual([]);
    expect(lists.dmLimit).toBe(15);
  });

  it("alpha sorts channels and direct messages by name", () => {
    const lists = sidebarLists(state(all, { sort: "alpha" }));
    expect(ids(lists.channels)).toEqual(["general", "apps", "design", "ops"]);
  });

  it("a starred unread channel with unreads on top shows under Starred and Unreads, not under Channels", () => {
    const lists = sidebarLists(state(all, { starred: ["design", "old", "gone"], unreadsOnTop: true }));
    expect(ids(lists.starred)).toEqual(["design"]);
    expect(ids(lists.unreads)).toEqual(["design"]);
    expect(ids(lists.channels)).not.toContain("design");
  });

  it("the open conversation and muted ones are not unread", () => {
    const muted = { ...ops, unreadCount: 3, muted: true };
    expect(ids(sidebarLists(state([design, muted], { unreadsOnTop: true }, "design")).unreads)).toEqual([]);
  });

  it("the notes-to-self row shows until a conversation with only the user exists", () => {
    expect(sidebarLists(state(all)).hasNotes).toBe(false);
    const notes = aChannel({ id: "d-me", kind: "dm", name: null, memberIds: [ME] });
    expect(sidebarLists(state([...all, notes])).hasNotes).toBe(true);
  });

  it("the DMs view puts starred direct messages first", () => {
    expect(ids(dmsView(state(all, { starred: ["d-ben"] })))).toEqual(["d-ben", "d-eli"]);
  });
});

describe("rail badges", () => {
  const base = { activityUnread: null, activityMore: false } as Pick<ChatState, "activityUnread" | "activityMore">;

  it.each([
    [0, "0"],
    [99, "99"],
    [100, "99+"],
  ])("%i reads %s", (n, text) => {
    expect(badgeText(n)).toBe(text);
  });

  it("Activity: 100 with more, else the service's count, else the mentions that count", () => {
    const channels = map(
      aChannel({ id: "a", mentionCount: 2, unreadCount: 2 }),
      aChannel({ id: "m", mentionCount: 5, muted: true }),
      aChannel({ id: "x", mentionCount: 7, archived: true }),
    );
    expect(railBadges({ ...base, channels }).activity).toEqual({ count: 2, dot: true });
    expect(railBadges({ ...base, channels, activityUnread: 4 }).activity.count).toBe(4);
    expect(badgeText(railBadges({ ...base, channels, activityUnread: 4, activityMore: true }).activity.count)).toBe("99+");
  });

  it("Home dots for unread threads outside archives; DMs for unread direct messages that count", () => {
    const threads = map(aChannel({ id: "t", threadUnreadCount: 1 }));
    expect(railBadges({ ...base, channels: threads }).home.dot).toBe(true);
    expect(railBadges({ ...base, channels: map(aChannel({ id: "t", threadUnreadCount: 1, archived: true })) }).home.dot).toBe(
      false,
    );
    const dm = aChannel({ id: "d", kind: "dm", unreadCount: 1 });
    expect(railBadges({ ...base, channels: map(dm) }).dms.dot).toBe(true);
    expect(railBadges({ ...base, channels: map({ ...dm, muted: true }) }).dms.dot).toBe(false);
  });
});

describe("tray count", () => {
  it.each([
    ["mentions and thread replies", { mentionCount: 2, threadUnreadCount: 3 }, 5],
    ["muted: thread replies only", { mentionCount: 2, threadUnreadCount: 3, muted: true }, 3],
    ["archived: mentions only", { mentionCount: 2, threadUnreadCount: 3, archived: true }, 2],
    ["no thread count", { mentionCount: 1, threadUnreadCount: undefined }, 1],
    ["a plain unread message", { unreadCount: 4 }, 0],
  ])("%s", (_name, over, expected) => {
    expect(trayCount(map(aChannel({ id: "a", ...over }), aChannel({ id: "b" })))).toBe(expected);
  });
});

describe("scheduled timer", () => {
  const now = Date.parse("2026-01-01T10:00:00.000Z");
  it.each([
    ["due in 10 minutes", [now + 600_000], 640_000],
    ["due in two days", [now + 2 * 86_400_000], 21_600_000],
    ["overdue", [now - 60_000], 40_000],
    ["earliest of several", [now + 3_600_000, now + 60_000], 100_000],
    ["none", [], null],
  ])("%s", (_name, times, delay) => {
    const list = times.map((t, i) => aScheduled({ id: `s${i}`, sendAt: new Date(t).toISOString() }));
    expect(scheduledDelay(list, now)).toBe(delay);
  });

  it("skips failed ones", () => {
    const failed = aScheduled({ sendAt: new Date(now).toISOString(), failedAt: new Date(now).toISOString() });
    expect(scheduledDelay([failed], now)).toBeNull();
  });
});

describe("message links", () => {
  it.each([
    ["velmo://message/ws-harbour/m-pdf", { workspaceId: "ws-harbour", messageId: "m-pdf" }],
    ["velmo://message/ws-harbour/m-pdf/", { workspaceId: "ws-harbour", messageId: "m-pdf" }],
    ["velmo://message/ws-other/m-1//", { workspaceId: "ws-other", messageId: "m-1" }],
    ["velmo://message/ws-harbour", null],
    ["velmo://message/ws harbour/m-1", null],
    ["velmo://message/ws-harbour/m-1/extra", null],
    [`velmo://message/${"a".repeat(65)}/m-1`, null],
    ["https://velmo.test/message/ws/m", null],
  ])("%s", (link, ids) => {
    expect(parseMessageLink(link)).toEqual(ids);
  });
});

describe("cutting texts", () => {
  it.each([
    ["short", 5, "short"],
    ["hello world", 6, "hello…"],
    ["👍🏽👍🏽👍🏽", 2, "👍🏽👍🏽…"],
    ["🇸🇪🇳🇴", 1, "🇸🇪…"],
  ])("clipGraphemes(%j, %i)", (text, n, out) => {
    expect(clipGraphemes(text, n)).toBe(out);
  });

  it("a reminder's cut never ends inside a surrogate pair", () => {
    const text = "a".repeat(139) + "😀" + "b";
    expect(clipCodePoints(text, 140)).toBe("a".repeat(139) + "😀");
    expect(clipCodePoints("😀".repeat(3), 140)).toBe("😀".repeat(3));
  });
});

describe("shortcuts", () => {
  const key = (k: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) => ({
    key: k,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...mods,
  });

  it.each([
    [key("k", { ctrlKey: true }), "switcher"],
    [key("K", { metaKey: true, shiftKey: true }), "switcher"],
    [key("f", { ctrlKey: true }), "search"],
    [key("F", { ctrlKey: true }), "search"],
    [key("/", { ctrlKey: true }), "shortcuts"],
    [key(",", { metaKey: true }), "preferences"],
    [key("ArrowDown", { altKey: true, shiftKey: true }), "next"],
    [key("ArrowUp", { altKey: true, shiftKey: true }), "previous"],
    [key("k"), null],
    [key("ArrowDown", { altKey: true }), null],
    [key("k", { ctrlKey: true, altKey: true }), null],
  ])("%j → %s", (chord, action) => {
    expect(shortcutOf(chord)).toBe(action);
  });

  it("labels the modifier Ctrl off a Mac", () => {
    expect(modLabel("Linux x86_64")).toBe("Ctrl");
    expect(modLabel("MacIntel")).toBe("⌘");
  });
});
