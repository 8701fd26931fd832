// The rules for a time picked by day and half hour: the pick-a-time dialog
// wants it at least a minute ahead, the call dialog at most a minute past.

import { atLocalTime, type TimeValue } from "./time";

/** How far ahead a picked time for a reminder or a later message must lie. */
export const PICK_AHEAD_MS = 60_000;
/** How far in the past a booked call may start. */
export const START_PAST_MS = 60_000;

export const PICK_TOO_SOON = "Pick a time at least a minute from now.";
export const START_PASSED = "That time has already passed today. Pick a later time or another day.";
export const PICK_UNREADABLE = "That day or time cannot be read. Pick another.";

export interface PickedTime {
  /** The picked instant, or null without a readable day and time. */
  at: Date | null;
  /** True when the caller may confirm. */
  valid: boolean;
  /** What the dialog says under the fields, or null. */
  error: string | null;
}

/**
 * A time for a reminder or for sending later. Without a day it is not valid
 * and says nothing; confirming checks again, as the minute may have run out.
 */
export function pickedTime(day: TimeValue | null, time: string): PickedTime {
  if (day === null) return { at: null, valid: false, error: null };
  const at = atLocalTime(day, time);
  if (at === null) return { at: null, valid: false, error: PICK_UNREADABLE };
  if (at.getTime() - Date.now() < PICK_AHEAD_MS) return { at, valid: false, error: PICK_TOO_SOON };
  return { at, valid: true, error: null };
}

/** A call's booked start: valid up to a minute in the past, checked again on pressing. */
export function bookedStart(day: TimeValue | null, time: string): PickedTime {
  if (day === null) return { at: null, valid: false, error: null };
  const at = atLocalTime(day, time);
  if (at === null) return { at: null, valid: false, error: PICK_UNREADABLE };
  if (Date.now() - at.getTime() > START_PAST_MS) return { at, valid: false, error: START_PASSED };
  return { at, valid: true, error: null };
}
