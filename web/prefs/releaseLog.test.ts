import { describe, expect, it, vi } from "vitest";
import { inZone, local, restoreClockAfterEach, setNow } from "../test/clock";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);

const { fakeBridge } = await import("../core/testing/fakeBridge");
const { dayLabel, notePoints, releaseDate, releaseDay, releaseLog } = await import("./releaseLog");

restoreClockAfterEach();

describe("notePoints", () => {
  it.each([
    ["Threads open beside the conversation. Faster file previews.", ["Threads open beside the conversation.", "Faster file previews."]],
    ["One\nTwo\r\nThree", ["One", "Two", "Three"]],
    ["Version 2.5 is out. e.g. this stays. Éclairs too.", ["Version 2.5 is out. e.g. this stays.", "Éclairs too."]],
    ["  Spaced.   Out.  \n\n ", ["Spaced.", "Out."]],
    ["", []],
  ])("%j", (notes, points) => {
    expect(notePoints(notes)).toEqual(points);
  });
});

describe("release days west of Greenwich", () => {
  inZone("America/Los_Angeles");

  it("a calendar day is that local day, not the evening before", () => {
    const day = releaseDate("2025-06-02")!;
    expect([day.getFullYear(), day.getMonth(), day.getDate(), day.getHours()]).toEqual([2025, 5, 2, 0]);
    setNow(local(2025, 6, 2, 23, 30));
    expect(releaseDay("2025-06-02")).toBe("Today");
    setNow(local(2025, 6, 3, 0, 5));
    expect(releaseDay("2025-06-02")).toBe("Yesterday");
  });
});

describe("dayLabel", () => {
  const weekday = (d: Date) => d.toLocaleDateString(undefined, { weekday: "long" });
  const month = (d: Date) => d.toLocaleDateString(undefined, { month: "long" });

  it("names the day as the conversation does", () => {
    setNow(local(2025, 6, 12, 10)); // a Thursday
    expect(dayLabel(local(2025, 6, 10, 23))).toBe("Tuesday");
    const week = local(2025, 6, 5);
    expect(dayLabel(week)).toBe(`${weekday(week)}, ${month(week)} 5th`);
    for (const [d, suffix] of [[1, "st"], [2, "nd"], [3, "rd"], [11, "th"], [12, "th"], [13, "th"], [21, "st"], [22, "nd"], [31, "st"]] as const) {
      const t = local(2025, 1, d);
      expect(dayLabel(t)).toBe(`${weekday(t)}, ${month(t)} ${d}${suffix}`);
    }
    expect(dayLabel(local(2024, 12, 24))).toBe("Tuesday, December 24th, 2024");
    expect(dayLabel(local(2025, 6, 13))).toBe("Friday, June 13th");
  });

  it("shows a date it cannot read as it stands", () => {
    expect(releaseDay("soon")).toBe("soon");
  });
});

describe("releaseLog", () => {
  it("answers the entries and rejects with the host's text", async () => {
    const entries = [{ version: "0.5.0", date: "2025-06-02", notes: "N" }];
    fakeBridge.answer("update_changelog", entries);
    await expect(releaseLog()).resolves.toEqual(entries);
    fakeBridge.fail("update_changelog", "The release log could not be read.");
    await expect(releaseLog()).rejects.toBe("The release log could not be read.");
  });
});
