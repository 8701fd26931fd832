import { describe, expect, it } from "vitest";
import { inZone, plain } from "../../test/clock";
import { ZONE_UNKNOWN, zoneTable } from "./zoneTable";

function plainTable(table: ReturnType<typeof zoneTable>) {
  if (table === null) return null;
  return {
    you: { ...table.you, time: plain(table.you.time) },
    rows: table.rows.map((row) => ({ ...row, time: plain(row.time) })),
  };
}

describe("zoneTable from Stockholm", () => {
  inZone("Europe/Stockholm");
  // Monday 5 January 2026, 23:30 in Stockholm.
  const start = "2026-01-05T22:30:00Z";

  it("is absent when everybody shares the user's zone or has none", () => {
    expect(
      zoneTable(start, [
        { name: "Ana Lund", timezone: "Europe/Stockholm" },
        { name: "Bo", timezone: null },
        { name: "Cy", timezone: "none" },
        { name: "Di", timezone: "" },
      ]),
    ).toBeNull();
  });

  it("has one row per other zone, people of one zone sharing it, and the day there when it differs", () => {
    const table = zoneTable(start, [
      { name: "Chloé Martin", timezone: "Europe/Paris" },
      { name: "Raj Patel", timezone: "Asia/Kolkata" },
      { name: "Amélie Roux", timezone: "Europe/Paris" },
      { name: "Ana Lund", timezone: "Europe/Stockholm" },
    ]);
    expect(plainTable(table)).toEqual({
      you: { city: "Stockholm", time: "11:30 PM" },
      rows: [
        { names: "Chloé, Amélie", city: "Paris", time: "11:30 PM", otherDay: null },
        { names: "Raj", city: "Kolkata", time: "4:00 AM", otherDay: "Tue, Jan 6 for them" },
      ],
    });
  });

  it("lists people whose zone the system does not know as such, without breaking", () => {
    const table = zoneTable(start, [
      { name: "Chloé Martin", timezone: "Europe/Paris" },
      { name: "Dev Rao", timezone: "Mars/Olympus_Mons" },
    ]);
    expect(table?.rows.at(-1)).toEqual({ names: "Dev", city: null, time: ZONE_UNKNOWN, otherDay: null });
  });

  it("shows 24-hour times when asked", () => {
    const table = zoneTable(start, [{ name: "Raj", timezone: "Asia/Kolkata" }], true);
    expect(table?.you.time).toBe("23:30");
    expect(table?.rows[0].time).toBe("04:00");
  });

  it("is absent for a start it cannot read", () => {
    expect(zoneTable("not a time", [{ name: "Raj", timezone: "Asia/Kolkata" }])).toBeNull();
  });
});

describe("zoneTable from a half-hour zone", () => {
  inZone("Asia/Kolkata");

  it("treats the system's alias of the user's own zone as the same zone", () => {
    expect(zoneTable("2026-01-05T10:00:00Z", [{ name: "Raj", timezone: "Asia/Calcutta" }])).toBeNull();
  });

  it("puts the previous day on a row west of the user", () => {
    const table = zoneTable("2026-01-05T20:00:00Z", [{ name: "Sam Hill", timezone: "America/New_York" }]);
    expect(plainTable(table)?.rows).toEqual([
      { names: "Sam", city: "New York", time: "3:00 PM", otherDay: "Mon, Jan 5 for them" },
    ]);
  });
});
