import { describe, expect, it } from "vitest";
import { inZone, local, restoreClockAfterEach, setNow } from "../../test/clock";
import { PICK_TOO_SOON, PICK_UNREADABLE, START_PASSED, bookedStart, pickedTime } from "./pickTime";

restoreClockAfterEach();

describe("picked times", () => {
  inZone("Europe/Stockholm");

  it.each([
    ["no day", null, "10:30", { valid: false, error: null }],
    ["61 s ahead", local(2026, 1, 5), "10:30", { valid: true, error: null }],
    ["59 s ahead", local(2026, 1, 5), "10:30", { valid: false, error: PICK_TOO_SOON }, 59],
    ["already past", local(2026, 1, 5), "10:00", { valid: false, error: PICK_TOO_SOON }],
    ["an unreadable day", new Date(Number.NaN), "10:30", { valid: false, error: PICK_UNREADABLE }],
    ["a time that is no half hour text", local(2026, 1, 5), "half past", { valid: false, error: PICK_UNREADABLE }],
  ] as ReadonlyArray<[string, Date | null, string, object, number?]>)("pickedTime with %s", (_, day, time, expected, secondsAhead = 61) => {
    setNow(new Date(local(2026, 1, 5, 10, 30).getTime() - secondsAhead * 1000));
    expect(pickedTime(day, time)).toMatchObject(expected);
  });

  it("a picked time in the spring-forward gap is the time after it", () => {
    setNow(local(2026, 3, 28, 12));
    expect(pickedTime(local(2026, 3, 29), "02:30").at?.toISOString()).toBe("2026-03-29T01:30:00.000Z");
  });

  it.each([
    ["30 s past", 30, { valid: true, error: null }],
    ["60 s past", 60, { valid: true, error: null }],
    ["61 s past", 61, { valid: false, error: START_PASSED }],
  ] as const)("bookedStart %s", (_, secondsPast, expected) => {
    setNow(new Date(local(2026, 1, 5, 10, 30).getTime() + secondsPast * 1000));
    expect(bookedStart(local(2026, 1, 5), "10:30")).toMatchObject(expected);
  });

  it("bookedStart without a day is not valid and says nothing", () => {
    expect(bookedStart(null, "10:30")).toEqual({ at: null, valid: false, error: null });
  });
});
