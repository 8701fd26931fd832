import { describe, expect, it } from "vitest";
import { inZone, local, plain, restoreClockAfterEach, setNow } from "../test/clock";
import type { CustomStatus } from "../core/records";
import {
  CLEAR_AFTER,
  STATUS_PRESETS,
  activeStatus,
  clearAfterTime,
  msUntilStatusEnds,
  statusTooltip,
  statusUntilText,
} from "./status";

restoreClockAfterEach();

const status = (change: Partial<CustomStatus> = {}): CustomStatus => ({ emoji: ":bv-meeting:", text: "In a meeting", until: null, ...change });

describe("status lists", () => {
  it("hold the clear-after choices and presets in order", () => {
    expect(CLEAR_AFTER.map((c) => c.label)).toEqual(["Don't clear", "30 minutes", "1 hour", "4 hours", "Today", "This week"]);
    expect(STATUS_PRESETS.map((p) => [p.emoji, p.text, p.clearAfter])).toEqual([
      [":bv-meeting:", "In a meeting", "1h"],
      [":bv-travel:", "Commuting", "30m"],
      [":bv-lunch:", "Out for lunch", "1h"],
      [":bv-focus:", "Heads down", "4h"],
      [":bv-sick:", "Out sick", "today"],
      [":bv-brb:", "Be right back", "30m"],
    ]);
  });
});

describe.each(["Europe/Stockholm", "Asia/Kolkata"])("clearAfterTime in %s", (zone) => {
  inZone(zone);

  it.each([
    ["never", null],
    ["30m", [2026, 1, 7, 10, 30]],
    ["1h", [2026, 1, 7, 11, 0]],
    ["4h", [2026, 1, 7, 14, 0]],
    ["today", [2026, 1, 7, 23, 59]],
    ["week", [2026, 1, 11, 23, 59]],
    ["later", null],
  ] as const)("%s from Wednesday 10:00", (key, at) => {
    setNow(local(2026, 1, 7, 10));
    expect(clearAfterTime(key)).toBe(at === null ? null : local(...(at as [number, number, number, number, number])).toISOString());
  });

  it.each([
    ["Sunday", [2026, 1, 4], [2026, 1, 4]],
    ["Monday", [2026, 1, 5], [2026, 1, 11]],
    ["Tuesday", [2026, 1, 6], [2026, 1, 11]],
    ["Saturday", [2026, 1, 10], [2026, 1, 11]],
  ] as const)("This week chosen on a %s", (_, [y, m, d], [sy, sm, sd]) => {
    setNow(local(y, m, d, 12));
    expect(clearAfterTime("week")).toBe(local(sy, sm, sd, 23, 59).toISOString());
  });

  it("near midnight, today is still today", () => {
    setNow(new Date(2026, 0, 7, 23, 58, 59, 999));
    expect(clearAfterTime("today")).toBe(local(2026, 1, 7, 23, 59).toISOString());
    setNow(new Date(2026, 0, 8, 0, 0, 0, 1));
    expect(clearAfterTime("today")).toBe(local(2026, 1, 8, 23, 59).toISOString());
  });

  it("a week across the spring change still ends at 23:59 on Sunday", () => {
    setNow(local(2026, 3, 23, 12));
    expect(clearAfterTime("week")).toBe(local(2026, 3, 29, 23, 59).toISOString());
  });
});

describe("activeStatus", () => {
  it.each([
    ["an emoji and a text", status(), true],
    ["a text alone", status({ emoji: null }), true],
    ["an emoji alone", status({ text: "" }), true],
    ["neither emoji nor text", status({ emoji: null, text: "  " }), false],
    ["an end ahead", status({ until: "2026-01-07T10:00:01.000Z" }), true],
    ["an end just passed", status({ until: "2026-01-07T10:00:00.000Z" }), false],
    ["an end that cannot be read", status({ until: "soon" }), false],
  ])("%s: shows %s", (_, custom, shows) => {
    setNow("2026-01-07T10:00:00.000Z");
    expect(activeStatus({ custom })).toBe(shows ? custom : null);
  });

  it("nothing for a person without a status", () => {
    expect(activeStatus({ custom: null })).toBeNull();
    expect(activeStatus({})).toBeNull();
    expect(activeStatus(null)).toBeNull();
  });
});

describe("statusUntilText", () => {
  inZone("Europe/Stockholm");

  it.each([
    ["no end", null, ""],
    ["an end today", [2026, 1, 7, 17, 0], "until 5:00 PM"],
    ["an end tomorrow", [2026, 1, 8, 9, 30], "until Thu 9:30 AM"],
    ["an end next week", [2026, 1, 12, 9, 30], "until Mon 9:30 AM"],
  ] as const)("%s", (_, at, text) => {
    setNow(local(2026, 1, 7, 10));
    const until = at === null ? null : local(...(at as [number, number, number, number, number])).toISOString();
    expect(plain(statusUntilText({ until }))).toBe(text);
  });

  it("says nothing for an end it cannot read", () => {
    expect(statusUntilText({ until: "2026-13-01T00:00:00Z" })).toBe("");
  });

  it("joins text and end in the tooltip", () => {
    setNow(local(2026, 1, 7, 10));
    expect(plain(statusTooltip(status({ until: local(2026, 1, 7, 11).toISOString() })))).toBe("In a meeting · until 11:00 AM");
    expect(statusTooltip(status({ text: "" }))).toBe("");
  });
});

describe("msUntilStatusEnds", () => {
  it("is the wait until the nearest end still ahead", () => {
    setNow("2026-01-07T10:00:00.000Z");
    expect(
      msUntilStatusEnds([
        status({ until: "2026-01-07T10:05:00.000Z" }),
        status({ until: "2026-01-07T09:00:00.000Z" }),
        status({ until: "2026-01-07T10:00:10.000Z" }),
        status({ until: "nonsense" }),
        status(),
        null,
      ]),
    ).toBe(10_000);
  });

  it("is null when nothing will end, and never longer than a timer can wait", () => {
    setNow("2026-01-07T10:00:00.000Z");
    expect(msUntilStatusEnds([status(), undefined])).toBeNull();
    expect(msUntilStatusEnds([status({ until: "2027-01-01T00:00:00.000Z" })])).toBe(2_147_483_647);
  });
});
