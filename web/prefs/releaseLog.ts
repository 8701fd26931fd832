// The release log of the channel: its entries, their notes as points and
// their days as the page names days.

import { invoke } from "../core/bridge";
import { calendarDaysFromToday } from "../shell/time/time";

export type Release = { version: string; date: string; notes: string };

/** The change log, newest first as the feed gives it; rejects with the host's text. */
export async function releaseLog(): Promise<Release[]> {
  const answer = await invoke<unknown>("update_changelog");
  if (!Array.isArray(answer)) throw "The release log could not be read.";
  return answer.filter(
    (r): r is Release =>
      !!r && typeof r.version === "string" && typeof r.date === "string" && typeof r.notes === "string",
  );
}

/** Notes as points: split at line breaks and where a sentence ends before a capital letter. */
export function notePoints(notes: string): string[] {
  return notes
    .split(/\r\n|\r|\n|(?<=\.)[^\S\r\n]+(?=\p{Lu})/u)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

/**
 * The day a release came out. A calendar day ("2025-06-02") is that day on
 * the local calendar, not midnight in UTC, which would be the day before
 * west of Greenwich.
 */
export function releaseDate(text: string): Date | null {
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const date = day ? new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])) : new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

function ordinal(day: number): string {
  const teen = day % 100;
  if (teen >= 11 && teen <= 13) return "th";
  return ["th", "st", "nd", "rd"][day % 10] ?? "th";
}

/** "Today", "Yesterday", a weekday within the week, else the long date. */
export function dayLabel(t: Date): string {
  const days = -calendarDaysFromToday(t);
  const weekday = t.toLocaleDateString(undefined, { weekday: "long" });
  if (days === 0) return "Today";
  if (days === 1) return "Yesterday";
  if (days >= 2 && days <= 6) return weekday;
  const month = t.toLocaleDateString(undefined, { month: "long" });
  const year = t.getFullYear() === new Date().getFullYear() ? "" : `, ${t.getFullYear()}`;
  return `${weekday}, ${month} ${t.getDate()}${ordinal(t.getDate())}${year}`;
}

/** The release's day as the log shows it; an unreadable date shows as it stands. */
export function releaseDay(text: string): string {
  const date = releaseDate(text);
  return date ? dayLabel(date) : text;
}
