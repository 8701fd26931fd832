import { afterEach, describe, expect, it, vi } from "vitest";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);

const { fakeBridge } = await import("../core/testing/fakeBridge");
const { dayLabel, notePoints, releaseDate, releaseDay, releaseLog } = await import("./releaseLog");

afterEach(() => {
  vi.unstubAllEnvs();
});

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

describe("release days", () => {
  it("reads a calendar day as that local day, also west of Greenwich", () => {
    vi.stubEnv("TZ", "America/Los_Angeles");
    const day = releaseDate("2025-06-02")!;
    expect([day.getFullYear(), day.getMonth(), day.getDate(), day.getHours()]).toEqual([2025, 5, 2, 0]);
    expect(releaseDay("2025-06-02", new Date(2025, 5, 2, 23, 30))).toBe("Today");
    expect(releaseDay("2025-06-02", new Date(2025, 5, 3, 0, 5))).toBe("Yesterday");
  });

  it("names the day as the conversation does", () => {
    const now = new Date(2025, 5, 12, 10, 0); // a Thursday
    expect(dayLabel(new Date(2025, 5, 10, 23, 0), now)).toBe(new Date(2025, 5, 10).toLocaleDateString(undefined, { weekday: "long" }));
    const weekday = (d: Date) => d.toLocaleDateString(undefined, { weekday: "long" });
    const month = (d: Date) => d.toLocaleDateString(undefined, { month: "long" });
    const week = new Date(2025, 5, 5);
    expect(dayLabel(week, now)).toBe(`${weekday(week)}, ${month(week)} 5th`);
    for (const [d, suffix] of [[1, "st"], [2, "nd"], [3, "rd"], [11, "th"], [12, "th"], [13, "th"], [21, "st"], [22, "nd"], [31, "st"]] as const) {
      const t = new Date(2025, 0, d);
      expect(dayLabel(t, now)).toBe(`${weekday(t)}, ${month(t)} ${d}${suffix}`);
    }
    const lastYear = new Date(2024, 11, 24);
    expect(dayLabel(lastYear, now)).toBe(`${weekday(lastYear)}, ${month(lastYear)} 24th, 2024`);
    const future = new Date(2025, 5, 13);
    expect(dayLabel(future, now)).toBe(`${weekday(future)}, ${month(future)} 13th`);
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
