import { describe, expect, it, vi } from "vitest";
import { aFile, aMessage } from "../../core/testing/builders";
import type { Message } from "../../core/records";
import { barOffset } from "./anchor";
import { daySections, isCompact } from "./grouping";
import { copyHint, deleteText, menuEntries, menuKeyAction, type MenuContext } from "./messageMenu";
import { decodeForEdit } from "../markup/mentions";
import { editOutcome, rowActions } from "./rowActions";
import { bannerText, BOTTOM_WINDOW, grownBelow, newBelowText, stepDown, stepUp, toggledStars, viewRows, WINDOW_MOST, windowRange, windowToShow, withUnsent, type RowWindow } from "./viewRules";
import { firstNewId } from "./MessageList";

vi.mock("../../ui/toast", () => ({ toast: { saved: vi.fn(), error: vi.fn() } }));

const at = (iso: string, over: Partial<Message> = {}) => aMessage({ id: iso, createdAt: iso, senderId: "u2", ...over });

describe("grouping", () => {
  it.each([
    ["two minutes after the same sender", at("2026-03-02T10:00:00Z"), at("2026-03-02T10:02:00Z"), true],
    ["six minutes after", at("2026-03-02T10:00:00Z"), at("2026-03-02T10:06:00Z"), false],
    ["just under five minutes", at("2026-03-02T10:00:00Z"), at("2026-03-02T10:04:59.999Z"), true],
    ["exactly five minutes", at("2026-03-02T10:00:00Z"), at("2026-03-02T10:05:00Z"), false],
    ["across midnight within a minute", at("2026-03-02T23:59:30Z"), at("2026-03-03T00:00:10Z"), false],
    ["after a deleted message", at("2026-03-02T10:00:00Z", { deleted: true }), at("2026-03-02T10:01:00Z"), false],
    ["after another sender", at("2026-03-02T10:00:00Z", { senderId: "u3" }), at("2026-03-02T10:01:00Z"), false],
    ["first row", undefined, at("2026-03-02T10:01:00Z"), false],
  ])("%s", (_, previous, m, compact) => {
    expect(isCompact(previous, m)).toBe(compact);
  });

  it("keeps a long run compact as each message follows the one before, and splits days into sections", () => {
    const run = Array.from({ length: 10 }, (_, i) => at(new Date(Date.UTC(2026, 2, 2, 23, 30 + i * 4)).toISOString()));
    const flags = run.map((m, i) => isCompact(run[i - 1], m));
    expect(flags.slice(0, 8)).toEqual([false, true, true, true, true, true, true, true]);
    // 00:02 starts a new day.
    expect(flags[8]).toBe(false);
    const sections = daySections(run);
    expect(sections.map((s) => s.rows.length)).toEqual([8, 2]);
  });
});

describe("barOffset", () => {
  it.each([
    ["far enough below the top: the default place", 60, 40, 44, null],
    ["exactly the bar's height below", 44, 40, 44, null],
    ["just inside the top: at the row's height minus 4", 10, 40, 44, 36],
    ["at the top", 0, 40, 44, 36],
    ["cut off by the top: 4 px below the visible edge", -30, 80, 44, 34],
    ["an unmeasured bar counts 44 px", 43, 40, 0, 36],
  ])("%s", (_, top, height, bar, expected) => {
    expect(barOffset(top, height, bar)).toBe(expected);
  });
});

describe("the message menu", () => {
  const member: MenuContext = { me: "u1", role: "member", isMember: true, saved: false };
  const labels = (m: Message, ctx: MenuContext) =>
    menuEntries(m, ctx, "Linux x86_64").map((e) => (e.kind === "item" ? e.label : e.kind === "remind" ? "Remind" : "—"));

  it.each([
    [
      "own text",
      aMessage({ senderId: "u1", body: "see https://example.com/a." }),
      member,
      ["Edit message", "—", "Mark unread", "Save for later", "Forward message…", "—", "Remind", "—", "Copy link", "Copy link in message", "Copy message", "—", "Pin to this conversation", "—", "Delete message…"],
    ],
    [
      "own poll",
      aMessage({ senderId: "u1", kind: "poll", body: null }),
      member,
      ["Mark unread", "Save for later", "Forward message…", "—", "Remind", "—", "Copy link", "Copy message", "—", "Pin to this conversation", "—", "Delete message…"],
    ],
    [
      "someone else's, saved and pinned",
      aMessage({ senderId: "u2", pinned: { by: "u2", at: "2026-03-02T10:00:00Z" } }),
      { ...member, saved: true },
      ["Mark unread", "Remove from saved", "Forward message…", "—", "Remind", "—", "Copy link", "Copy message", "—", "Unpin from this conversation"],
    ],
    [
      "someone else's for an admin",
      aMessage({ senderId: "u2" }),
      { ...member, role: "admin" },
      ["Mark unread", "Save for later", "Forward message…", "—", "Remind", "—", "Copy link", "Copy message", "—", "Pin to this conversation", "—", "Delete message…"],
    ],
    [
      "for a non-member",
      aMessage({ senderId: "u2" }),
      { ...member, isMember: false },
      ["Save for later", "Forward message…", "—", "Remind", "—", "Copy link", "Copy message", "—", "Pin to this conversation"],
    ],
  ])("%s", (_, m, ctx, expected) => {
    expect(labels(m, ctx)).toEqual(expected);
  });

  it("disables Copy message without text, and writes the copy hint per platform", () => {
    const copy = menuEntries(aMessage({ body: "  " }), member).find((e) => e.kind === "item" && e.action === "copy");
    expect(copy).toMatchObject({ disabled: true });
    expect(copyHint("MacIntel")).toBe("⌘C");
    expect(copyHint("Linux x86_64")).toBe("Ctrl+C");
  });

  it.each([
    [{ key: "c", ctrlKey: true }, "own", "copy"],
    [{ key: "c", metaKey: true }, "own", "copy"],
    [{ key: "e" }, "own", "edit"],
    [{ key: "E" }, "own", "edit"],
    [{ key: "e" }, "other", null],
    [{ key: "e", altKey: true }, "own", null],
    [{ key: "u" }, "own", "unread"],
    [{ key: "a" }, "own", "save"],
    [{ key: "f" }, "own", "forward"],
    [{ key: "l" }, "own", "link"],
    [{ key: "m" }, "own", "remind"],
    [{ key: "p" }, "own", "pin"],
    [{ key: "Backspace" }, "own", "delete"],
    [{ key: "Delete" }, "other", null],
    [{ key: "p", ctrlKey: true }, "own", null],
  ])("key %o on an %s message", (press, whose, expected) => {
    const m = aMessage({ senderId: whose === "own" ? "u1" : "u2" });
    expect(menuKeyAction({ ctrlKey: false, metaKey: false, altKey: false, ...press }, m, member)).toBe(expected);
  });

  it.each([
    [null, "It goes for everybody in the conversation. This cannot be undone."],
    [aFile(), "It goes for everybody in the conversation, and so does its file. This cannot be undone."],
  ])("delete text with file %o", (file, text) => {
    expect(deleteText({ file })).toBe(text);
  });
});

describe("editOutcome", () => {
  const people = {
    u3: { userId: "u3", name: "Chloé Dubois" },
    "u-ben": { userId: "u-ben", name: "Ben Okafor" },
  };
  // [case, the box's text when saved, the stored body it opened with, outcome]
  it.each([
    ["over 25,000", "x".repeat(25_001), "old", { kind: "tooLong" }],
    ["exactly 25,000", "x".repeat(25_000), "old", { kind: "save", body: "x".repeat(25_000) }],
    ["empty", "   ", "old", { kind: "leave" }],
    ["unchanged after trimming", " old ", "old", { kind: "leave" }],
    ["changed, with a mention encoded", "hi @Chloé Dubois", "old", { kind: "save", body: "hi <@u3>" }],
    // A name stored as plain words stays plain: saving the box as it opened sends nothing.
    ["unchanged, a name held as plain text", "Ask @Ben Okafor", "Ask @Ben Okafor", { kind: "leave" }],
    ["changed elsewhere, a plain name stays plain", "Ask @Ben Okafor today", "Ask @Ben Okafor", { kind: "save", body: "Ask @Ben Okafor today" }],
    ["changed elsewhere, a mention stays a mention", "Ask @Ben Okafor today", "Ask <@u-ben>", { kind: "save", body: "Ask <@u-ben> today" }],
    ["a name typed now is a mention", "Ask @Ben Okafor and @Chloé Dubois", "Ask @Ben Okafor", { kind: "save", body: "Ask @Ben Okafor and <@u3>" }],
    ["a plain name the user retyped is a mention", "Ask @Ben Okafor", "Ask @Ben", { kind: "save", body: "Ask <@u-ben>" }],
  ])("%s", (_, text, stored, expected) => {
    expect(editOutcome(text, decodeForEdit(stored, people), people)).toEqual(expected);
  });
});

describe("saving a message", () => {
  it("sets the store first and takes it back when the service fails", async () => {
    const dispatch = vi.fn();
    const api = { save: vi.fn(async () => { throw new Error("nope"); }) };
    await rowActions(api as never, dispatch, "w1", {}, false).save(aMessage({ id: "m7" }), true);
    expect(dispatch.mock.calls).toEqual([[{ type: "save", messageId: "m7", on: true }], [{ type: "save", messageId: "m7", on: false }]]);
  });

  it("holds the conversation unread from just before the message", async () => {
    const dispatch = vi.fn();
    const api = { markUnread: vi.fn(async () => {}) };
    await rowActions(api as never, dispatch, "w1", {}, false).markUnread(aMessage({ id: "m7", createdAt: "2026-03-02T10:00:00.000Z" }));
    expect(dispatch).toHaveBeenCalledWith({ type: "holdUnread", channelId: "c1", since: "2026-03-02T09:59:59.999Z" });
    expect(api.markUnread).toHaveBeenCalledWith("c1", "m7");
  });
});

describe("view texts and numbers", () => {
  it.each([
    [1, "1 new message"],
    [2, "2 new messages"],
  ])("new below %i", (n, text) => {
    expect(newBelowText(n)).toBe(text);
  });

  it("reads the banner with the count and the time", () => {
    expect(bannerText(40, "2026-03-02T09:41:00Z")).toBe("40 new messages since 9:41");
    expect(bannerText(1, "2026-03-02T09:41:00Z")).toBe("1 new message since 9:41");
  });

  describe("the rows of a conversation with its unsent messages, in the order they were written", () => {
    const sent = (minute: number, over: Partial<Message> = {}) => at(`2026-03-02T10:${String(minute).padStart(2, "0")}:00.000Z`, over);
    const unsent = (minute: number, state: "sending" | "failed", over: Partial<Message> = {}) =>
      sent(minute, { id: `c_${minute}`, clientId: `c_${minute}`, senderId: "u1", pending: state, ...over });
    const loaded = [sent(1), sent(5, { senderId: "u1" }), sent(9)];
    it.each<[string, Message[], string[]]>([
      ["none unsent", [], ["10:01", "10:05", "10:09"]],
      ["one being sent now", [unsent(12, "sending")], ["10:01", "10:05", "10:09", "c_12"]],
      ["a failed one kept from an earlier run, before one sent after it", [unsent(3, "failed")], ["10:01", "c_3", "10:05", "10:09"]],
      ["a failed one and a later one waiting, each in its place", [unsent(11, "sending"), unsent(7, "failed")], ["10:01", "10:05", "c_7", "10:09", "c_11"]],
      ["another conversation's and a thread's left out", [unsent(4, "failed", { channelId: "c2" }), unsent(6, "failed", { threadId: "p" })], ["10:01", "10:05", "10:09"]],
    ])("%s", (_, pending, order) => {
      const ids = viewRows(loaded, pending, "c1").map((m) => (m.pending ? m.id : m.id.slice(11, 16)));
      expect(ids).toEqual(order);
    });
    it("a thread's replies take its unsent ones the same way; nothing loaded shows nothing", () => {
      const replies = [sent(1, { threadId: "p" }), sent(9, { threadId: "p" })];
      expect(withUnsent(replies, [unsent(4, "failed", { threadId: "p" })]).map((m) => m.id)).toEqual([replies[0].id, "c_4", replies[1].id]);
      expect(viewRows(undefined, [unsent(3, "failed")], "c1")).toEqual([]);
    });
  });

  it("puts the marker before the first later message from someone else", () => {
    const rows = [at("2026-03-02T10:00:00Z"), at("2026-03-02T10:05:00Z", { senderId: "u1" }), at("2026-03-02T10:06:00Z")];
    expect(firstNewId(rows, "2026-03-02T10:01:00Z", "u1")).toBe("2026-03-02T10:06:00Z");
    expect(firstNewId(rows, null, "u1")).toBeNull();
  });

  describe("the render window", () => {
    const rowsOf = (n: number) =>
      Array.from({ length: n }, (_, i) => ({ id: `m${i}`, createdAt: new Date(Date.UTC(2026, 2, 2) + i * 60_000).toISOString() }));
    const rows = rowsOf(1000);
    const cutAfter = (i: number) => ({ id: `m${i}`, at: rows[i].createdAt });
    const range = (w: RowWindow, list = rows) => windowRange(list, w);

    it("ends at the newest row, or at its cut row, found by id and else by time", () => {
      expect(range(BOTTOM_WINDOW)).toEqual({ start: 880, end: 1000 });
      expect(range({ size: 300, cut: cutAfter(499) })).toEqual({ start: 200, end: 500 });
      // The cut row gone: the window ends where it stood.
      const without = rows.filter((m) => m.id !== "m499");
      expect(range({ size: 300, cut: cutAfter(499) }, without)).toEqual({ start: 199, end: 499 });
      // Older rows in front and newer ones behind leave it on the same rows.
      const grown = [...rowsOf(50).map((m) => ({ ...m, id: `old${m.id}`, createdAt: "2026-03-01" + m.createdAt.slice(10) })), ...rows];
      const { start, end } = range({ size: 300, cut: cutAfter(499) }, grown);
      expect([grown[start].id, grown[end - 1].id]).toEqual(["m200", "m499"]);
    });

    it.each<[string, RowWindow, { start: number; end: number }]>([
      ["grows 120 → 180", BOTTOM_WINDOW, { start: 820, end: 1000 }],
      ["grows to the most, 300", { size: 240, cut: null }, { start: 700, end: 1000 }],
      ["past the most, the newest rows go", { size: WINDOW_MOST, cut: null }, { start: 640, end: 940 }],
      ["a cut window moves up", { size: WINDOW_MOST, cut: cutAfter(499) }, { start: 140, end: 440 }],
    ])("a step up %s", (_, w, expected) => {
      expect(range(stepUp(rows, w))).toEqual(expected);
    });

    it.each<[string, RowWindow, { start: number; end: number }, boolean]>([
      ["moves down, the oldest rows going", { size: WINDOW_MOST, cut: cutAfter(499) }, { start: 260, end: 560 }, false],
      ["reaches the newest row and drops its cut", { size: WINDOW_MOST, cut: cutAfter(969) }, { start: 700, end: 1000 }, true],
      ["of a small window grows it", { size: 120, cut: cutAfter(499) }, { start: 380, end: 560 }, false],
    ])("a step down %s", (_, w, expected, atNewest) => {
      const next = stepDown(rows, w);
      expect(range(next)).toEqual(expected);
      expect(next.cut === null).toBe(atNewest);
    });

    it("takes newer pages within the most", () => {
      expect(grownBelow({ size: 120, cut: null }, 50)).toEqual({ size: 170, cut: null });
      expect(grownBelow({ size: 280, cut: null }, 50)).toEqual({ size: WINDOW_MOST, cut: null });
    });

    it.each<[string, number, RowWindow, { start: number; end: number }]>([
      ["keeps a window that holds the row", 900, BOTTOM_WINDOW, { start: 880, end: 1000 }],
      ["reaches up to a row above with 20 to spare", 800, BOTTOM_WINDOW, { start: 780, end: 1000 }],
      ["lets the newest rows go for a row far above", 100, BOTTOM_WINDOW, { start: 80, end: 380 }],
      ["lays a window from a row below", 900, { size: WINDOW_MOST, cut: cutAfter(499) }, { start: 880, end: 1000 }],
      ["keeps the spare within the rows", 5, BOTTOM_WINDOW, { start: 0, end: 300 }],
    ])("to show a row it %s", (_, index, w, expected) => {
      expect(range(windowToShow(rows, index, w))).toEqual(expected);
    });
  });

  it("keeps the last 50 stars", () => {
    const many = Array.from({ length: 50 }, (_, i) => `c${i}`);
    expect(toggledStars(many, "new")).toEqual({ starred: [...many.slice(1), "new"], on: true });
    expect(toggledStars(["a", "b"], "a")).toEqual({ starred: ["b"], on: false });
  });
});
