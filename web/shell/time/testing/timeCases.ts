// Tables of the time helpers' cases, shared by the unit tests and the test
// page that checks them again in the real web view, whose zone data is its own.

export const HOUR = 3_600_000;

/** An instant, a zone and the zone's offset from UTC then, in ms. */
export const ZONE_OFFSETS: ReadonlyArray<readonly [string, string, number]> = [
  ["2026-01-15T12:00:00Z", "Europe/Stockholm", 1 * HOUR],
  ["2026-07-15T12:00:00Z", "Europe/Stockholm", 2 * HOUR],
  ["2026-01-15T12:00:00.999Z", "Europe/Stockholm", 1 * HOUR],
  // Local midnight: the engine writes the hour as "24" in 24-hour mode.
  ["2026-01-01T23:00:00Z", "Europe/Stockholm", 1 * HOUR],
  ["2026-01-15T12:00:00Z", "Asia/Kolkata", 5.5 * HOUR],
  ["2026-01-15T12:00:00Z", "America/St_Johns", -3.5 * HOUR],
  ["2026-07-15T12:00:00Z", "America/St_Johns", -2.5 * HOUR],
  ["2026-01-15T12:00:00Z", "UTC", 0],
];

/** What `zoneOffset` cannot read: a name, the instant and the zone. */
export const ZONE_OFFSET_NULLS: ReadonlyArray<readonly [string, string | number, string]> = [
  ["an unknown zone", "2026-01-15T12:00:00Z", "Mars/Olympus_Mons"],
  ["an empty zone", "2026-01-15T12:00:00Z", ""],
  ["an unreadable instant", "not a time", "Europe/Stockholm"],
  ["an instant past the date range", 8.64e15 + 1, "Europe/Stockholm"],
];

type WallTime = readonly [number, number, number, number, number];

/** A name, a wall time (year, month, day, hour, minute), its zone and the instant `zonedTime` gives. */
export const ZONED_TIMES: ReadonlyArray<readonly [string, WallTime, string, string]> = [
  ["a winter time", [2026, 1, 15, 9, 0], "Europe/Stockholm", "2026-01-15T08:00:00.000Z"],
  ["a summer time", [2026, 7, 15, 9, 0], "Europe/Stockholm", "2026-07-15T07:00:00.000Z"],
  ["the hour before spring-forward", [2026, 3, 29, 1, 30], "Europe/Stockholm", "2026-03-29T00:30:00.000Z"],
  ["02:30 in the spring-forward gap, as 03:30", [2026, 3, 29, 2, 30], "Europe/Stockholm", "2026-03-29T01:30:00.000Z"],
  ["the first minute after the gap", [2026, 3, 29, 3, 0], "Europe/Stockholm", "2026-03-29T01:00:00.000Z"],
  ["02:30 in the fall-back overlap, once", [2026, 10, 25, 2, 30], "Europe/Stockholm", "2026-10-25T01:30:00.000Z"],
  ["midnight at a half-hour offset", [2026, 1, 1, 0, 0], "Asia/Kolkata", "2025-12-31T18:30:00.000Z"],
  ["02:30 in a gap west of UTC, as 03:30", [2026, 3, 8, 2, 30], "America/New_York", "2026-03-08T07:30:00.000Z"],
  ["a gap at a half-hour offset, as 03:30", [2026, 3, 8, 2, 30], "America/St_Johns", "2026-03-08T06:00:00.000Z"],
  ["a leap day", [2028, 2, 29, 12, 0], "UTC", "2028-02-29T12:00:00.000Z"],
];

/** Wall times `zonedTime` gives no instant for. */
export const ZONED_NULLS: ReadonlyArray<readonly [string, WallTime, string]> = [
  ["an unknown zone", [2026, 1, 15, 9, 0], "Nowhere/Else"],
  ["the 31st of February", [2026, 2, 31, 9, 0], "Europe/Stockholm"],
  ["the 29th of February in a common year", [2026, 2, 29, 9, 0], "UTC"],
  ["month 13", [2026, 13, 1, 9, 0], "UTC"],
  ["hour 24", [2026, 1, 1, 24, 0], "UTC"],
  ["a fractional minute", [2026, 1, 1, 9, 0.5], "UTC"],
  ["a year past the date range", [300000, 1, 1, 0, 0], "UTC"],
  ["a year that is not a number", [Number.NaN, 1, 1, 0, 0], "UTC"],
];
