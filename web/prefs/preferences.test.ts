import { describe, expect, it } from "vitest";
import {
  KEYWORD_LIMIT,
  ON_WHEN_ABSENT,
  PREF_PANES,
  addKeywords,
  dmCount,
  notifyLevel,
  prefFlag,
  withCustomDay,
  withPatch,
} from "./preferences";

describe("reading absent fields", () => {
  it("reads the six on-when-absent switches as on, and as stored when stored", () => {
    expect(ON_WHEN_ABSENT).toHaveLength(6);
    for (const [section, name] of ON_WHEN_ABSENT) {
      expect(prefFlag({}, section, name)).toBe(true);
      expect(prefFlag({ [section]: {} }, section, name)).toBe(true);
      expect(prefFlag({ [section]: { [name]: false } }, section, name)).toBe(false);
      expect(prefFlag({ [section]: { [name]: true } }, section, name)).toBe(true);
    }
  });

  it.each([
    ["an absent switch of another kind", {}, "appearance", "clock24", false],
    ["a stored switch", { appearance: { clock24: true } }, "appearance", "clock24", true],
    ["a text where a switch should be", { messages: { inlineMedia: "no" } }, "messages", "inlineMedia", true],
    ["a null section", { messages: null }, "messages", "enterSends", true],
    ["no record", null, "read", "markOnOpen", true],
    ["a missing off-when-absent switch", undefined, "navigation", "unreadsOnTop", false],
  ] as const)("%s", (_, prefs, section, name, on) => {
    expect(prefFlag(prefs as never, section, name)).toBe(on);
  });

  it.each([
    [{}, 15],
    [{ navigation: { dmCount: 25 } }, 25],
    [{ navigation: { dmCount: 5 } }, 5],
    [{ navigation: { dmCount: 7 } }, 15],
    [{ navigation: { dmCount: "25" } }, 15],
  ])("dmCount of %j is %i", (prefs, count) => {
    expect(dmCount(prefs)).toBe(count);
  });

  it.each([
    [{}, "mentions"],
    [{ notifications: { level: "all" } }, "all"],
    [{ notifications: { level: "nothing" } }, "nothing"],
    [{ notifications: { level: "loud" } }, "mentions"],
  ])("notifyLevel of %j is %s", (prefs, level) => {
    expect(notifyLevel(prefs)).toBe(level);
  });
});

describe("PREF_PANES", () => {
  it("lists the seven panes in order", () => {
    expect(PREF_PANES.map((p) => p.label)).toEqual([
      "Availability",
      "Notifications",
      "Navigation",
      "Appearance",
      "Messages & media",
      "Mark as read",
      "Updates",
    ]);
  });
});

describe("withPatch", () => {
  it("lays the changed fields over their sections and leaves the rest as they were", () => {
    const record = {
      prefs: { messages: { names: "full", enterSends: false }, read: { openAt: "newest" } },
      pausedUntil: null,
      focusUntil: null,
    };
    const copy = withPatch(record, { messages: { enterSends: true }, status: { away: true } });
    expect(copy.prefs).toEqual({
      messages: { names: "full", enterSends: true },
      read: { openAt: "newest" },
      status: { away: true },
    });
    expect(record.prefs.messages.enterSends).toBe(false);
    expect(copy.prefs.read).toBe(record.prefs.read);
  });
});

describe("addKeywords", () => {
  const numbered = (n: number) => Array.from({ length: n }, (_, i) => `k${i}`);

  it.each([
    [[], " release, deadline ,, on-call ", ["release", "deadline", "on-call"]],
    [["release"], "release", ["release"]],
    [["release"], "release, release, ship", ["release", "ship"]],
    [[], " , ", []],
    [["Release"], "release, RELEASE", ["Release"]],
    [[], "Deadline, deadline, ship", ["Deadline", "ship"]],
    [["Release", "release"], "ship", ["Release", "ship"]],
  ])("%j + %j", (keywords, field, result) => {
    expect(addKeywords(keywords, field)).toEqual(result);
  });

  it("twenty-nine keywords plus two keep thirty, dropping the second new word", () => {
    expect(addKeywords(numbered(29), "a, b")).toEqual([...numbered(29), "a"]);
    expect(KEYWORD_LIMIT).toBe(30);
  });
});

describe("withCustomDay", () => {
  it.each([
    [[1, 3], 0, true, [0, 1, 3]],
    [[1, 3], 2, true, [1, 2, 3]],
    [[1, 3], 3, true, [1, 3]],
    [[1, 3], 1, false, [3]],
    [[5, 1], 6, true, [1, 5, 6]],
  ])("%j with %i %s", (days, day, on, result) => {
    expect(withCustomDay(days, day, on)).toEqual(result);
  });
});
