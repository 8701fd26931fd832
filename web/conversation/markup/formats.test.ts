// Formats under a zone with daylight saving, on a fixed clock.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";

// The process's zone, before the tables below build their local times
// (Node applies a change of TZ at once).
vi.stubEnv("TZ", "America/New_York");

import {
  conversationName,
  dayLabel,
  displayName,
  displayPrefs,
  formatSize,
  formatFullTime,
  formatTime,
  formatTimeShort,
  ordinal,
  relativeTime,
  shortLinkText,
} from "./formats";
import { MESSAGE_LINK_RE, messageLink, parseMessageLink } from "../../core/messageLink";

/** A local wall-clock time in the test's zone. */
const local = (y: number, m: number, d: number, h = 12, min = 0) => new Date(y, m - 1, d, h, min);

beforeAll(() => {
  // The zone took: 2024-03-10 is 23 hours long here.
  expect(local(2024, 3, 11, 0).getTime() - local(2024, 3, 10, 0).getTime()).toBe(23 * 3_600_000);
});
afterEach(() => {
  vi.useRealTimers();
  displayPrefs.clock24 = false;
  displayPrefs.firstNames = false;
});
afterAll(() => {
  vi.unstubAllEnvs();
});

const at = (now: Date) => vi.useFakeTimers({ now, toFake: ["Date"] });

describe("formatTime", () => {
  it.each([
    ["2024-03-12T18:05:00.000Z", false, /^2:05\sPM$/u, "2:05"],
    ["2024-03-12T18:05:00.000Z", true, /^14:05$/, "14:05"],
    ["2024-03-12T04:05:00.000Z", false, /^12:05\sAM$/u, "12:05"],
    ["2024-03-12T04:05:00.000Z", true, /^0?0:05$/, undefined],
  ] as const)("%s, 24-hour %s", (t, clock24, full, short) => {
    expect(formatTime(t, clock24)).toMatch(full);
    if (short) expect(formatTimeShort(t, clock24)).toBe(short);
  });

  it("takes ISO texts, numbers and dates, and the clock from the display preferences", () => {
    const t = Date.parse("2024-07-01T13:30:00.000Z");
    displayPrefs.clock24 = true;
    expect([formatTime(t), formatTime(new Date(t)), formatTime("2024-07-01T13:30:00.000Z")]).toEqual(["09:30", "09:30", "09:30"]);
  });

  it("drops an AM/PM marker after any space, with or without full stops", async () => {
    vi.resetModules();
    const spaces = ["", " ", "\u202f", "\u00a0"];
    for (const space of spaces) {
      for (const marker of ["PM", "pm", "p.m.", "P.M", "a. m."]) {
        vi.spyOn(Intl, "DateTimeFormat").mockImplementation(function () {
          return { format: () => "2:05" + space + marker } as unknown as Intl.DateTimeFormat;
        });
        const fresh = await import("./formats");
        const short = fresh.formatTimeShort(0, false);
        vi.restoreAllMocks();
        vi.resetModules();
        expect(short).toBe("2:05");
      }
    }
  });

  it("shows another person's time in their zone, and nothing for a zone the view does not know", () => {
    const t = "2024-03-12T18:05:00.000Z";
    expect(formatTime(t, true, "Asia/Tokyo")).toBe("03:05");
    expect(formatTime(t, true, "UTC")).toBe("18:05");
    for (const zone of ["Mars/Olympus_Mons", "", "constructor"]) expect(formatTime(t, true, zone)).toBe("");
  });
});

describe("formatFullTime", () => {
  it("writes what toLocaleString writes, and nothing for a time that is none", () => {
    for (const t of ["2024-03-12T18:05:09.000Z", "2023-12-31T23:59:59.000Z", "2026-07-01T00:00:00.000Z"]) {
      expect(formatFullTime(t)).toBe(new Date(t).toLocaleString());
    }
    expect(formatFullTime(Date.parse("2024-03-12T18:05:09.000Z"))).toBe(formatFullTime("2024-03-12T18:05:09.000Z"));
    for (const t of ["", "later", "2026-02-31T10:00:00Z", null, undefined]) expect(formatFullTime(t)).toBe("");
  });
});

describe("dayLabel", () => {
  it.each([
    [local(2024, 3, 11, 23, 59), "Today"],
    [local(2024, 3, 11, 0, 0), "Today"],
    // The day before is 23 hours long: still one day.
    [local(2024, 3, 10, 0, 30), "Yesterday"],
    [local(2024, 3, 9, 23, 30), "Saturday"],
    [local(2024, 3, 5, 8), "Tuesday"],
    [local(2024, 3, 4, 8), "Monday, March 4th"],
    [local(2024, 3, 12, 8), "Tuesday, March 12th"],
    [local(2024, 2, 21, 8), "Wednesday, February 21st"],
    [local(2024, 1, 22, 8), "Monday, January 22nd"],
    [local(2024, 1, 23, 8), "Tuesday, January 23rd"],
    [local(2024, 1, 11, 8), "Thursday, January 11th"],
    [local(2023, 12, 13, 8), "Wednesday, December 13th, 2023"],
    [local(2025, 1, 1, 8), "Wednesday, January 1st, 2025"],
  ])("%s", (t, expected) => {
    at(local(2024, 3, 11, 10));
    expect(dayLabel(t)).toBe(expected);
  });

  it("counts a 25-hour day as one", () => {
    at(local(2024, 11, 4, 9));
    expect(dayLabel(local(2024, 11, 3, 0, 30))).toBe("Yesterday");
    expect(dayLabel(local(2024, 10, 28, 23, 0))).toBe("Monday, October 28th");
  });

  it.each([
    [1, "st"],
    [2, "nd"],
    [3, "rd"],
    [4, "th"],
    [11, "th"],
    [12, "th"],
    [13, "th"],
    [21, "st"],
    [22, "nd"],
    [23, "rd"],
    [31, "st"],
    [111, "th"],
  ])("day %i takes %s", (day, suffix) => {
    expect(ordinal(day)).toBe(suffix);
  });
});

describe("relativeTime", () => {
  it.each([
    [-3600, "just now"],
    [0, "just now"],
    [59.4, "just now"],
    [60, "1m ago"],
    [3599, "59m ago"],
    [3600, "1h ago"],
    [86_399, "23h ago"],
    [86_400, "Yesterday"],
    [3 * 86_400, "Friday"],
  ])("%s s ago: %s", (seconds, expected) => {
    const now = local(2024, 3, 11, 10);
    at(now);
    expect(relativeTime(now.getTime() - seconds * 1000)).toBe(expected);
  });
});

describe("invalid times", () => {
  it.each([
    ["an empty text", ""],
    ["a bad text", "yesterday-ish"],
    ["an impossible date", "2024-13-45T99:99:99Z"],
    ["a day the month does not have", "2024-02-31T10:00:00.000Z"],
    ["NaN", NaN],
    ["Infinity", Infinity],
    ["past the last instant", 8.64e15 + 1],
    ["before the first instant", -8.64e15 - 1],
    ["an invalid date", new Date(NaN)],
    ["null", null],
    ["undefined", undefined],
  ])("%s gives empty texts", (_what, t) => {
    expect([formatTime(t), formatTimeShort(t), dayLabel(t), relativeTime(t)]).toEqual(["", "", "", ""]);
  });

  it("keeps the last instant", () => {
    expect(formatTime(8.64e15, true)).not.toBe("");
  });
});

describe("when the web view's Intl fails", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.resetModules();
  });

  it("falls back to the default locale, then to a fixed numeric form with English names", async () => {
    vi.resetModules();
    const Real = Intl.DateTimeFormat;
    // The page's own locale fails; "en" still works.
    vi.spyOn(Intl, "DateTimeFormat").mockImplementation(function (locale?: string, options?: Intl.DateTimeFormatOptions) {
      if (locale === undefined) throw new RangeError("Invalid language tag");
      return new Real(locale, options);
    } as typeof Intl.DateTimeFormat);
    let fresh = await import("./formats");
    expect(fresh.formatTime("2024-03-12T18:05:00.000Z", true)).toBe("14:05");

    vi.restoreAllMocks();
    vi.resetModules();
    vi.spyOn(Intl, "DateTimeFormat").mockImplementation(function () {
      throw new RangeError("Invalid time zone specified");
    });
    fresh = await import("./formats");
    at(local(2024, 3, 11, 10));
    expect(fresh.formatTime("2024-03-12T18:05:00.000Z", false)).toBe("2:05 PM");
    expect(fresh.formatTime("2024-03-12T04:05:00.000Z", false)).toBe("12:05 AM");
    expect(fresh.formatTime("2024-03-12T04:05:00.000Z", true)).toBe("0:05");
    expect(fresh.formatTimeShort("2024-03-12T18:05:00.000Z", false)).toBe("2:05");
    expect(fresh.dayLabel(local(2023, 12, 13))).toBe("Wednesday, December 13th, 2023");
    expect(fresh.dayLabel(local(2024, 3, 8))).toBe("Friday");
    // Another person's zone cannot be checked: no local time.
    expect(fresh.formatTime(0, true, "Asia/Tokyo")).toBe("");
  });
});

describe("sizes and names", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1_048_575, "1024.0 KB"],
    [1_048_576, "1.0 MB"],
    [5 * 1_073_741_824, "5120.0 MB"],
    [NaN, ""],
  ])("formatSize(%s) is %j", (n, expected) => {
    expect(formatSize(n)).toBe(expected);
  });

  it("shows first names only when asked", () => {
    expect(displayName("Ana Lima Costa")).toBe("Ana Lima Costa");
    displayPrefs.firstNames = true;
    expect(displayName("Ana Lima Costa")).toBe("Ana");
    expect(displayName("Ana\tLima")).toBe("Ana");
    expect(displayName("Prince")).toBe("Prince");
  });

  const people = { "u-me": { userId: "u-me", name: "Mia" }, "u-ana": { userId: "u-ana", name: "Ana" } };
  it.each([
    [{ kind: "channel", name: "general", memberIds: [] }, "general"],
    [{ kind: "channel", name: null, memberIds: [] }, "channel"],
    [{ kind: "channel", name: "", memberIds: [] }, "channel"],
    [{ kind: "dm", name: null, memberIds: ["u-me", "u-ana"] }, "Ana"],
    [{ kind: "dm", name: null, memberIds: ["u-me", "u-ana", "u-gone", "constructor"] }, "Ana, Someone, Someone"],
    [{ kind: "dm", name: null, memberIds: ["u-me"] }, "Mia (you)"],
  ] as const)("conversationName %j", (c, expected) => {
    expect(conversationName({ ...c, memberIds: [...c.memberIds] }, "u-me", people)).toBe(expected);
  });

  it("reads a DM with oneself as You when the own person is unknown", () => {
    expect(conversationName({ kind: "dm", name: null, memberIds: ["u-x"] }, "u-x", {})).toBe("You (you)");
  });
});

describe("shortLinkText", () => {
  it.each([
    ["not a url", "not a url"],
    ["https://www.example.com/a/b?x=1&y=2", "example.com/a/…?x=…"],
    ["https://example.com", "example.com"],
    ["http://example.com:8080/", "example.com:8080"],
    ["https://example.com/?q=1", "example.com?q=…"],
    ["https://example.com/docs", "example.com/docs"],
    ["https://example.com//docs//more/", "example.com/docs/…"],
    ["https://x.org/" + "a".repeat(27), "x.org/" + "a".repeat(27)],
    ["https://x.org/" + "a".repeat(28), "x.org/" + "a".repeat(25) + "…"],
    ["https://x.org/" + "a".repeat(26) + "/b", "x.org/" + "a".repeat(25) + "…"],
    ["https://x.org/" + "🚀".repeat(30), "x.org/" + "%F0%9F%9A%80".repeat(2) + "%…"],
  ])("%s", (url, expected) => {
    expect(shortLinkText(url)).toBe(expected);
  });
});

describe("message links", () => {
  it("writes and matches the exact form", () => {
    expect(messageLink("ws-1", "m-2")).toBe("velmo://message/ws-1/m-2");
    const id64 = "a".repeat(64);
    expect(MESSAGE_LINK_RE.exec(messageLink(id64, "B-9"))?.slice(1)).toEqual([id64, "B-9"]);
  });

  it.each([
    "velmo://message/ws-1/m-2/",
    "velmo://message/ws-1",
    "velmo://message//m-2",
    "velmo://message/ws-1/m-2/x",
    "velmo://message/ws_1/m-2",
    "velmo://message/ws-1/m-2?x=1",
    "VELMO://message/ws-1/m-2",
    "velmo://Message/ws-1/m-2",
    "velmo://message/" + "a".repeat(65) + "/m",
    " velmo://message/ws-1/m-2",
  ])("%s is not a link here", (text) => {
    expect(MESSAGE_LINK_RE.test(text)).toBe(false);
  });

  it("parses what the host queues once its trailing slashes are gone", () => {
    expect(parseMessageLink("velmo://message/ws-1/m-2")).toEqual({ workspaceId: "ws-1", messageId: "m-2" });
    expect(parseMessageLink("velmo://message/ws-1/m-2///")).toEqual({ workspaceId: "ws-1", messageId: "m-2" });
    expect(parseMessageLink("velmo://message/ws-1/m-2/x/")).toBeNull();
    expect(parseMessageLink("velmo://message/ws-1/")).toBeNull();
    expect(parseMessageLink("/".repeat(100_000))).toBeNull();
  });
});
