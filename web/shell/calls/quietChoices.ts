// The pause and focus choices of the bell and account menus, and what each
// of their calls says when it is done.

import { daysAt } from "../time/time";

export const PAUSE_CHOICES: ReadonlyArray<{ minutes: number; label: string }> = [
  { minutes: 30, label: "30 minutes" },
  { minutes: 60, label: "1 hour" },
  { minutes: 120, label: "2 hours" },
  { minutes: 240, label: "4 hours" },
];

export const FOCUS_CHOICES: ReadonlyArray<{ minutes: number; label: string }> = [
  { minutes: 25, label: "25 minutes" },
  { minutes: 50, label: "50 minutes" },
  { minutes: 90, label: "90 minutes" },
];

/** Tomorrow at 09:00 local time, as the pause's ISO text. */
export function tomorrowAtNine(): string {
  return daysAt(1, 9).toISOString();
}

/** An ISO time that lies ahead of now. */
export function isAhead(time: string | null | undefined, now = Date.now()): time is string {
  if (typeof time !== "string") return false;
  const at = Date.parse(time);
  return Number.isFinite(at) && at > now;
}
