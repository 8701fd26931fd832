import { afterEach, describe, expect, it, vi } from "vitest";
import { inZone, local, plain, restoreClockAfterEach, setNow } from "../../test/clock";
import {
  HALF_HOURS,
  TIME_UNKNOWN,
  atLocalTime,
  clockText,
  daysAt,
  halfHourLabel,
  isKnownZone,
  localZone,
  nextHalfHour,
  nextMonday,
  readTime,
  startsIn,
  whenPhrase,
  whenText,
  zoneCity,
  zoneOffset,
  zonedTime,
} from "./time";
import { HOUR, ZONED_NULLS, ZONED_TIMES, ZONE_OFFSETS, ZONE_OFFSET_NULLS } from "./testing/timeCases";

restoreClockAfterEach();

describe("zoneOffset", () => {
  it.each(ZONE_OFFSETS)("%s in %s", (instant, zone, offset) => {
    expect(zoneOffset(instant, zone)).toBe(offset);
  });

  it("reads an hour written as 24 as midnight", () => {
    const spy = vi.spyOn(Intl.DateTimeFormat.prototype, "formatToParts").mockReturnValue([
      { type: "month", value: "1" },
      { type: "literal", value: "/" },
      { type: "day", value: "2" },
      { type: "literal", value: "/" },
      { type: "year", value: "2026" },
      { type: "literal", value: ", " },
      { type: "hour", value: "24" },
      { type: "literal", value: ":" },
      { type: "minute", value: "00" },
      { type: "literal", value: ":" },
      { type: "second", value: "00" },
    ]);
    try {
      expect(zoneOffset("2026-01-01T23:00:00Z", "Europe/Stockholm")).toBe(HOUR);
    } finally {
      spy.mockRestore();
    }
  });

  it.each(ZONE_OFFSET_NULLS)("gives null for %s", (_, instant, zone) => {
    expect(zoneOffset(instant, zone)).toBeNull();
  });
});

describe("zonedTime", () => {
  it.each(ZONED_TIMES)("%s", (_, [year, month, day, hour, minute], zone, instant) => {
    expect(zonedTime(year, month, day, hour, minute, zone)?.toISOString()).toBe(instant);
  });

  it.each(ZONED_NULLS)("gives null for %s", (_, [year, month, day, hour, minute], zone) => {
    expect(zonedTime(year, month, day, hour, minute, zone)).toBeNull();
  });
});

describe("zone names", () => {
  it.each([
    ["Europe/Stockholm", "Stockholm"],
    ["America/Argentina/Buenos_Aires", "Buenos Aires"],
    ["UTC", "UTC"],
    ["", ""],
  ])("zoneCity of %j is %j", (zone, city) => {
    expect(zoneCity(zone)).toBe(city);
  });

  it("knows real zones and refuses invented ones", () => {
    expect(isKnownZone("Asia/Kolkata")).toBe(true);
    expect(isKnownZone("Atlantis/Capital")).toBe(false);
    expect(isKnownZone(null)).toBe(false);
  });

  describe("under a half-hour zone", () => {
    inZone("Asia/Kolkata");
    it("localZone names the system's zone", () => {
      expect(["Asia/Kolkata", "Asia/Calcutta"]).toContain(localZone());
    });
  });

  describe("under a zone name the engine does not know", () => {
    inZone("Nowhere/Land");
    it("localZone still answers a zone the helpers can use", () => {
      expect(isKnownZone(localZone())).toBe(true);
    });
  });
});

describe("halfHourLabel", () => {
  it.each([
    ["00:00", false, "12:00 AM"],
    ["00:30", false, "12:30 AM"],
    ["09:30", false, "9:30 AM"],
    ["12:00", false, "12:00 PM"],
    ["13:30", false, "1:30 PM"],
    ["23:30", false, "11:30 PM"],
    ["13:30", true, "13:30"],
    ["25:00", false, "25:00"],
    ["soon", false, "soon"],
  ])("%s (24-hour %s) reads %j", (text, clock24, label) => {
    expect(halfHourLabel(text, clock24)).toBe(label);
  });

  it("HALF_HOURS holds the day's 48 half hours in order", () => {
    expect(HALF_HOURS).toHaveLength(48);
    expect(HALF_HOURS.slice(0, 3)).toEqual(["00:00", "00:30", "01:00"]);
    expect(HALF_HOURS[47]).toBe("23:30");
  });
});

describe.each([
  ["Europe/Stockholm", "2026-01-05T08:00:00.000Z", "2026-03-29T01:30:00.000Z"],
  ["Asia/Kolkata", "2026-01-05T03:30:00.000Z", "2026-03-28T21:00:00.000Z"],
])("local-calendar helpers in %s", (zone, nineOnJan5, halfPastTwoOnMar29) => {
  inZone(zone);

  it("atLocalTime puts the clock time on the local day", () => {
    expect(atLocalTime(local(2026, 1, 5), "09:00")?.toISOString()).toBe(nineOnJan5);
    expect(atLocalTime(local(2026, 3, 29), "02:30")?.toISOString()).toBe(halfPastTwoOnMar29);
  });

  it.each([
    ["an unreadable day", new Date(Number.NaN), "09:00"],
    ["a time without its leading zero", new Date(2026, 0, 5), "9:00"],
    ["a time past the day", new Date(2026, 0, 5), "24:00"],
  ])("atLocalTime gives null for %s", (_, day, time) => {
    expect(atLocalTime(day, time)).toBeNull();
  });

  it.each([
    [[2026, 1, 5, 10, 29, 59], [2026, 1, 5], "10:30"],
    [[2026, 1, 5, 10, 30, 0], [2026, 1, 5], "11:00"],
    [[2026, 1, 5, 10, 0, 0], [2026, 1, 5], "10:30"],
    [[2026, 1, 5, 23, 45, 0], [2026, 1, 6], "00:00"],
    [[2026, 12, 31, 23, 30, 0], [2027, 1, 1], "00:00"],
  ] as const)("nextHalfHour at %j is %j %s", ([y, mo, d, h, mi, s], [dy, dm, dd], time) => {
    setNow(new Date(y, mo - 1, d, h, mi, s));
    const next = nextHalfHour();
    expect(next.day).toEqual(local(dy, dm, dd));
    expect(next.time).toBe(time);
  });

  it.each([
    ["a Monday", [2026, 1, 5], [2026, 1, 12]],
    ["a Sunday", [2026, 1, 4], [2026, 1, 5]],
    ["a Friday", [2026, 1, 9], [2026, 1, 12]],
    ["a Sunday late at night", [2026, 1, 4, 23, 59], [2026, 1, 5]],
  ] as const)("nextMonday on %s", (_, [y, m, d, h = 12, mi = 0], [my, mm, md]) => {
    setNow(local(y, m, d, h, mi));
    expect(nextMonday()).toEqual(local(my, mm, md, 9));
  });

  it("daysAt counts calendar days at the given hour", () => {
    setNow(local(2026, 3, 28, 12));
    expect(daysAt(0, 0)).toEqual(local(2026, 3, 28));
    expect(daysAt(1, 9)).toEqual(local(2026, 3, 29, 9));
    expect(daysAt(7, 9)).toEqual(local(2026, 4, 4, 9));
  });

  describe("whenText", () => {
    it.each([
      ["later today", [2026, 1, 5, 15, 30], false, "Today at 3:30 PM"],
      ["later today, 24-hour", [2026, 1, 5, 15, 30], true, "Today at 15:30"],
      ["earlier today", [2026, 1, 5, 0, 5], false, "Today at 12:05 AM"],
      ["tomorrow", [2026, 1, 6, 9, 0], false, "Tomorrow at 9:00 AM"],
      ["later this week", [2026, 1, 8, 9, 0], false, "Thu, Jan 8 at 9:00 AM"],
      ["yesterday", [2026, 1, 4, 18, 0], true, "Sun, Jan 4 at 18:00"],
    ] as const)("%s", (_, [y, m, d, h, mi], clock24, text) => {
      setNow(local(2026, 1, 5, 10));
      expect(plain(whenText(local(y, m, d, h, mi), clock24))).toBe(text);
    });

    it("goes by the calendar day, not by 24 hours", () => {
      setNow(local(2026, 1, 5, 23, 50));
      expect(plain(whenText(local(2026, 1, 6, 0, 10), false))).toBe("Tomorrow at 12:10 AM");
      setNow(local(2026, 3, 28, 12));
      expect(plain(whenText(local(2026, 3, 29, 12), false))).toBe("Tomorrow at 12:00 PM");
    });

    it("reads ISO texts and epoch milliseconds", () => {
      setNow(local(2026, 1, 5, 10));
      const at = local(2026, 1, 5, 15, 30);
      expect(plain(whenText(at.toISOString(), false))).toBe("Today at 3:30 PM");
      expect(plain(whenText(at.getTime(), false))).toBe("Today at 3:30 PM");
    });
  });
});

describe("helpers given unreadable times", () => {
  afterEach(() => vi.useRealTimers());

  it.each(["", "yesterday-ish", "2026-02-31T10:00:00Z", Number.NaN, new Date(Number.NaN), 8.64e15 + 1])(
    "%j: nothing throws and the fallbacks show",
    (time) => {
      expect(readTime(time)).toBeNull();
      expect(whenText(time, false)).toBe(TIME_UNKNOWN);
      expect(whenPhrase(time, true)).toBe("at an unknown time");
      expect(startsIn(time)).toBe("");
      expect(clockText(time, false)).toBe(TIME_UNKNOWN);
      expect(atLocalTime(time, "09:00")).toBeNull();
    },
  );

  it("clockText of an unknown zone is the fallback", () => {
    expect(clockText(new Date(), false, "Nowhere/Else")).toBe(TIME_UNKNOWN);
  });
});

describe("whenPhrase", () => {
  inZone("Europe/Stockholm");

  it.each([
    [[2026, 1, 5, 15, 30], "today at 3:30 PM"],
    [[2026, 1, 6, 9, 0], "tomorrow at 9:00 AM"],
    [[2026, 1, 8, 9, 0], "on Thu, Jan 8 at 9:00 AM"],
  ] as const)("%j reads %j", ([y, m, d, h, mi], phrase) => {
    setNow(local(2026, 1, 5, 10));
    expect(plain(whenPhrase(local(y, m, d, h, mi), false))).toBe(phrase);
  });
});

describe("startsIn", () => {
  it.each([
    [-5, "1 min"],
    [0, "1 min"],
    [20, "1 min"],
    [89, "1 min"],
    [90, "2 min"],
    [3_599, "60 min"],
    [3_600, "1 h"],
    [90 * 60, "2 h"],
    [86_399, "24 h"],
    [86_400, "1 day"],
    [36 * 3_600, "2 days"],
    [10 * 86_400, "10 days"],
  ])("%i s ahead reads %j", (seconds, text) => {
    setNow("2026-01-05T10:00:00Z");
    expect(startsIn(new Date(Date.now() + seconds * 1000))).toBe(text);
  });

  it("counts whole seconds only", () => {
    setNow("2026-01-05T10:00:00Z");
    expect(startsIn(new Date(Date.now() + 3_599_999))).toBe("60 min");
  });
});
