import { describe, expect, it } from "vitest";
import { inZone, local, restoreClockAfterEach, setNow } from "../../test/clock";
import { EMPTY_FILTERS, filterIsSet, isUnsentDay, searchDay, searchParams, type SearchFilters } from "./searchParams";

restoreClockAfterEach();

const filters = (change: Partial<SearchFilters>): SearchFilters => ({ ...EMPTY_FILTERS, ...change });
const iso = (date: Date) => date.toISOString();
const midnight = ([year, month, day]: readonly number[]) => iso(local(year, month, day));

describe("filterIsSet", () => {
  it.each([
    [{}, false],
    [{ start: "2026-01-01", end: "2026-01-02" }, false],
    [{ from: "u-ben" }, true],
    [{ in: "c-general" }, true],
    [{ when: "today" as const }, true],
  ])("%j: %s", (change, set) => {
    expect(filterIsSet(filters(change))).toBe(set);
  });
});

describe.each(["Europe/Stockholm", "Asia/Kolkata"])("searchParams in %s", (zone) => {
  inZone(zone);

  it("passes from and in, and sends no time for any time", () => {
    setNow(local(2026, 3, 4, 15));
    expect(searchParams(filters({ from: "u-ben", in: "c-general" }))).toEqual({ from: "u-ben", in: "c-general" });
    expect(searchParams(EMPTY_FILTERS)).toEqual({});
  });

  it.each([
    ["today", { after: [2026, 3, 4] }],
    ["yesterday", { after: [2026, 3, 3], before: [2026, 3, 4] }],
    ["week", { after: [2026, 2, 26] }],
    ["month", { after: [2026, 2, 3] }],
  ] as const)("%s", (when, expected) => {
    setNow(local(2026, 3, 4, 15, 45));
    const members = searchParams(filters({ when }));
    expect(members).toEqual({
      after: midnight(expected.after),
      ...("before" in expected ? { before: midnight(expected.before) } : {}),
    });
  });

  it("a week across a daylight-saving change still starts at local midnight", () => {
    setNow(local(2026, 4, 2, 0, 30));
    expect(searchParams(filters({ when: "week" }))).toEqual({ after: iso(local(2026, 3, 27)) });
    setNow(local(2026, 10, 28, 23, 59));
    expect(searchParams(filters({ when: "month" }))).toEqual({ after: iso(local(2026, 9, 29)) });
  });

  it.each([
    ["both days", "2026-03-01", "2026-03-05", { after: [2026, 3, 1], before: [2026, 3, 6] }],
    ["days in reverse order, swapped", "2026-03-05", "2026-03-01", { after: [2026, 3, 1], before: [2026, 3, 6] }],
    ["one day", "2026-03-29", "2026-03-29", { after: [2026, 3, 29], before: [2026, 3, 30] }],
    ["the start alone", "2026-03-01", "", { after: [2026, 3, 1] }],
    ["the end alone", "", "2026-12-31", { before: [2027, 1, 1] }],
    ["an impossible start", "2026-02-31", "2026-03-05", { before: [2026, 3, 6] }],
    ["an impossible end", "2026-03-01", "2026-02-30", { after: [2026, 3, 1] }],
    ["a year before 1970", "1969-12-31", "1970-01-01", { before: [1970, 1, 2] }],
    ["month and day zero", "2026-00-10", "2026-03-00", {}],
    ["a year past the dates that can be sent", "2026-01-01", "10000-01-01", { after: [2026, 1, 1] }],
    ["no days", "", "", {}],
  ] as const)("custom: %s", (_, start, end, expected) => {
    setNow(local(2026, 3, 4, 15));
    const members = searchParams(filters({ when: "custom", start, end }));
    expect(members).toEqual({
      ...("after" in expected ? { after: midnight(expected.after) } : {}),
      ...("before" in expected ? { before: midnight(expected.before) } : {}),
    });
  });

  it("an end day of 2026-03-05 sends before as 2026-03-06 at local midnight", () => {
    const before = searchParams(filters({ when: "custom", end: "2026-03-05" })).before!;
    expect(new Date(before)).toEqual(local(2026, 3, 6));
  });
});

describe("custom days", () => {
  it.each([
    ["", false],
    ["2026-03-05", false],
    ["2026-3-5", false],
    ["2026-02-31", true],
    ["2026-02-29", true],
    ["2028-02-29", false],
    ["1969-12-31", true],
    ["275760-09-13", true],
    ["yesterday", true],
  ])("%j is unsent: %s", (text, unsent) => {
    expect(isUnsentDay(text)).toBe(unsent);
    expect(searchDay(text) === null).toBe(text === "" || unsent);
  });
});
