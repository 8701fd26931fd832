import { describe, expect, it } from "vitest";
import { inZone, local, plain, restoreClockAfterEach, setNow } from "../../test/clock";
import { REMIND_PRESETS, SCHEDULE_PRESETS, reminderToast, scheduledToast } from "./presets";

restoreClockAfterEach();

describe.each(["Europe/Stockholm", "Asia/Kolkata"])("presets in %s", (zone) => {
  inZone(zone);

  it("REMIND_PRESETS, in order, from Monday 10:00", () => {
    setNow(local(2026, 1, 5, 10));
    expect(REMIND_PRESETS.map((preset) => [preset.label, preset.at()])).toEqual([
      ["In 20 minutes", local(2026, 1, 5, 10, 20)],
      ["In 1 hour", local(2026, 1, 5, 11)],
      ["In 3 hours", local(2026, 1, 5, 13)],
      ["Tomorrow", local(2026, 1, 6, 9)],
      ["Next week", local(2026, 1, 12, 9)],
    ]);
  });

  it("SCHEDULE_PRESETS, in order, from a Sunday", () => {
    setNow(local(2026, 1, 4, 18));
    expect(SCHEDULE_PRESETS.map((preset) => [preset.label, preset.at()])).toEqual([
      ["Tomorrow at 9:00 AM", local(2026, 1, 5, 9)],
      ["Monday at 9:00 AM", local(2026, 1, 5, 9)],
    ]);
  });

  it("a preset's time is taken when it is chosen", () => {
    setNow(local(2026, 1, 5, 10));
    const [inTwenty] = REMIND_PRESETS;
    setNow(local(2026, 1, 5, 12));
    expect(inTwenty.at()).toEqual(local(2026, 1, 5, 12, 20));
  });
});

describe("toasts", () => {
  inZone("Europe/Stockholm");

  it.each([
    [[2026, 1, 5, 15, 30], "Scheduled for today at 3:30 PM", "I'll remind you today at 3:30 PM"],
    [[2026, 1, 6, 9, 0], "Scheduled for tomorrow at 9:00 AM", "I'll remind you tomorrow at 9:00 AM"],
    [[2026, 1, 8, 9, 0], "Scheduled for Thu, Jan 8 at 9:00 AM", "I'll remind you on Thu, Jan 8 at 9:00 AM"],
  ] as const)("%j", ([y, m, d, h, mi], scheduled, reminder) => {
    setNow(local(2026, 1, 5, 10));
    expect(plain(scheduledToast(local(y, m, d, h, mi), false))).toBe(scheduled);
    expect(plain(reminderToast(local(y, m, d, h, mi), false))).toBe(reminder);
  });
});
