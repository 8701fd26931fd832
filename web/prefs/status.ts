// The custom status: when it clears, whether it shows, and how its end reads.

import type { CustomStatus } from "../core/records";
import { calendarDaysFromToday, clockText, readTime } from "../shell/time/time";

export type ClearAfter = "never" | "30m" | "1h" | "4h" | "today" | "week";

export const CLEAR_AFTER: ReadonlyArray<{ key: ClearAfter; label: string }> = [
  { key: "never", label: "Don't clear" },
  { key: "30m", label: "30 minutes" },
  { key: "1h", label: "1 hour" },
  { key: "4h", label: "4 hours" },
  { key: "today", label: "Today" },
  { key: "week", label: "This week" },
];

export const STATUS_PRESETS: ReadonlyArray<{ emoji: string; text: string; clearAfter: ClearAfter }> = [
  { emoji: ":bv-meeting:", text: "In a meeting", clearAfter: "1h" },
  { emoji: ":bv-travel:", text: "Commuting", clearAfter: "30m" },
  { emoji: ":bv-lunch:", text: "Out for lunch", clearAfter: "1h" },
  { emoji: ":bv-focus:", text: "Heads down", clearAfter: "4h" },
  { emoji: ":bv-sick:", text: "Out sick", clearAfter: "today" },
  { emoji: ":bv-brb:", text: "Be right back", clearAfter: "30m" },
];

/** The longest status text, in characters. */
export const STATUS_TEXT_LIMIT = 100;

const MINUTES: Partial<Record<ClearAfter, number>> = { "30m": 30, "1h": 60, "4h": 240 };

/**
 * When a status set now clears, as an ISO text: null for "never" (and for
 * any key it does not know); "today" at 23:59 local; "week" at 23:59 of the
 * coming Sunday, today when it is Sunday.
 */
export function clearAfterTime(key: ClearAfter | string): string | null {
  const now = new Date();
  const minutes = MINUTES[key as ClearAfter];
  if (minutes !== undefined) return new Date(now.getTime() + minutes * 60_000).toISOString();
  if (key !== "today" && key !== "week") return null;
  const ahead = key === "week" ? (7 - now.getDay()) % 7 : 0;
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + ahead, 23, 59, 0, 0).toISOString();
}

/** The person's custom status while it shows: an emoji or a text, and an end still ahead or none. */
export function activeStatus(person: { custom?: CustomStatus | null } | null | undefined): CustomStatus | null {
  const custom = person?.custom;
  if (!custom) return null;
  const said = (typeof custom.emoji === "string" && custom.emoji !== "") || (typeof custom.text === "string" && custom.text.trim() !== "");
  if (!said) return null;
  if (custom.until === null || custom.until === undefined) return custom;
  const until = readTime(custom.until);
  return until !== null && until.getTime() > Date.now() ? custom : null;
}

/** "until 5:00 PM" today, "until Fri 5:00 PM" on another day; empty without a readable end. */
export function statusUntilText(custom: Pick<CustomStatus, "until"> | null | undefined): string {
  const until = readTime(custom?.until ?? null);
  if (until === null) return "";
  const time = clockText(until);
  if (calendarDaysFromToday(until) === 0) return `until ${time}`;
  const weekday = new Intl.DateTimeFormat(undefined, { weekday: "short" }).format(until);
  return `until ${weekday} ${time}`;
}

/** The tooltip of a shown status: its text and its end, joined by " · ". */
export function statusTooltip(custom: CustomStatus): string {
  return [custom.text?.trim() ?? "", statusUntilText(custom)].filter((part) => part !== "").join(" · ");
}

/** The longest wait a timer takes. */
const LONGEST_TIMER = 2_147_483_647;

/**
 * Milliseconds until the first of these statuses ends, so views showing them
 * can draw again then (at most a timer's longest wait); null when none will.
 */
export function msUntilStatusEnds(statuses: ReadonlyArray<CustomStatus | null | undefined>): number | null {
  const now = Date.now();
  let soonest: number | null = null;
  for (const status of statuses) {
    const until = readTime(status?.until ?? null);
    if (until === null || until.getTime() <= now) continue;
    const left = until.getTime() - now;
    if (soonest === null || left < soonest) soonest = left;
  }
  return soonest === null ? null : Math.min(soonest, LONGEST_TIMER);
}
