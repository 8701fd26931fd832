// Ready-made times for reminders and for sending later, and the toasts that name them.

import { daysAt, nextMonday, whenPhrase, type TimeValue } from "./time";

export interface TimePreset {
  label: string;
  /** The preset's time, computed when it is chosen. */
  at: () => Date;
}

function minutesFromNow(minutes: number): Date {
  return new Date(Date.now() + minutes * 60_000);
}

export const REMIND_PRESETS: readonly TimePreset[] = [
  { label: "In 20 minutes", at: () => minutesFromNow(20) },
  { label: "In 1 hour", at: () => minutesFromNow(60) },
  { label: "In 3 hours", at: () => minutesFromNow(180) },
  { label: "Tomorrow", at: () => daysAt(1, 9) },
  { label: "Next week", at: nextMonday },
];

export const SCHEDULE_PRESETS: readonly TimePreset[] = [
  { label: "Tomorrow at 9:00 AM", at: () => daysAt(1, 9) },
  { label: "Monday at 9:00 AM", at: nextMonday },
];

/** The composer's toast after scheduling: "Scheduled for tomorrow at 9:00 AM". */
export function scheduledToast(time: TimeValue, clock24: boolean): string {
  return "Scheduled for " + whenPhrase(time, clock24).replace(/^on /, "");
}

/** The message menu's toast after setting a reminder: "I'll remind you today at 3:30 PM". */
export function reminderToast(time: TimeValue, clock24: boolean): string {
  return "I'll remind you " + whenPhrase(time, clock24);
}
