// Time helpers shared by the call dialog, the pick-a-time dialog, scheduled
// messages and reminders. Intl throws a RangeError on an invalid date or an
// unknown zone name; every helper here answers a fallback instead, so a bad
// record from the service or a person's odd zone never breaks a view.

/** A time as records and callers hand it over: a Date, an ISO text or epoch milliseconds. */
export type TimeValue = Date | string | number;

/** What a view shows for a time it cannot read. */
export const TIME_UNKNOWN = "Time unknown";

/** The 48 half-hour texts of a day, "00:00" to "23:30". */
export const HALF_HOURS: readonly string[] = Array.from({ length: 48 }, (_, i) => {
  const hour = String(Math.floor(i / 2)).padStart(2, "0");
  return `${hour}:${i % 2 === 0 ? "00" : "30"}`;
});

/** The time as a valid Date, or null when it cannot be read. */
export function readTime(time: TimeValue | null | undefined): Date | null {
  if (time === null || time === undefined) return null;
  if (typeof time === "string" && !isCalendarDay(time)) return null;
  const date = time instanceof Date ? new Date(time.getTime()) : new Date(time);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** Engines roll "2026-02-31" over into March; such a text is no time. */
function isCalendarDay(text: string): boolean {
  if (text.trim() === "") return false;
  const match = /^([+-]?\d{4,6})-(\d{2})-(\d{2})/.exec(text.trim());
  if (!match) return true;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

function daysInMonth(year: number, month: number): number {
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  return [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1];
}

// Formatters for named zones, kept by zone name. Bounded, since zone names come
// from people's profiles; an unknown zone is remembered as null so it is not
// tried again on every render.
const ZONE_FORMATS_MAX = 64;
const zoneFormats = new Map<string, Intl.DateTimeFormat | null>();

function zoneFormat(zone: string): Intl.DateTimeFormat | null {
  const known = zoneFormats.get(zone);
  if (known !== undefined) return known;
  let format: Intl.DateTimeFormat | null;
  try {
    format = new Intl.DateTimeFormat("en-US", {
      timeZone: zone,
      hour12: false,
      year: "numeric",
      month: "numeric",
      day: "numeric",
      hour: "numeric",
      minute: "numeric",
      second: "numeric",
    });
  } catch {
    format = null;
  }
  if (zoneFormats.size >= ZONE_FORMATS_MAX) zoneFormats.delete(zoneFormats.keys().next().value as string);
  zoneFormats.set(zone, format);
  return format;
}

/** The engine's own name for a zone ("Asia/Kolkata" may read "Asia/Calcutta"); null when unknown. */
export function canonicalZone(zone: string | null | undefined): string | null {
  if (!isKnownZone(zone)) return null;
  return zoneFormat(zone)?.resolvedOptions().timeZone ?? null;
}

/** True when the engine knows the zone name. */
export function isKnownZone(zone: string | null | undefined): zone is string {
  return typeof zone === "string" && zone !== "" && zoneFormat(zone) !== null;
}

/** Epoch milliseconds of a UTC wall time; years 0..99 are taken as they are. */
function utcWallTime(year: number, month: number, day: number, hour = 0, minute = 0, second = 0): number {
  const date = new Date(Date.UTC(2000, month - 1, day, hour, minute, second));
  date.setUTCFullYear(year);
  return date.getTime();
}

/**
 * How far the zone's wall clock is ahead of UTC at the instant, in ms; null for
 * an unreadable instant or an unknown zone.
 */
export function zoneOffset(instant: TimeValue, zone: string): number | null {
  const date = readTime(instant);
  const format = zoneFormat(zone);
  if (date === null || format === null) return null;
  const parts: Record<string, number> = {};
  try {
    for (const part of format.formatToParts(date)) {
      if (part.type !== "literal") parts[part.type] = Number(part.value);
    }
  } catch {
    return null;
  }
  // Some engines write midnight as hour 24 in 24-hour mode.
  const hour = parts.hour === 24 ? 0 : parts.hour;
  const wall = utcWallTime(parts.year, parts.month, parts.day, hour, parts.minute, parts.second);
  // The parts carry whole seconds: compare with the instant's whole second.
  const whole = date.getTime() - (((date.getTime() % 1000) + 1000) % 1000);
  const offset = wall - whole;
  return Number.isFinite(offset) ? offset : null;
}

function isWholeIn(value: number, low: number, high: number): boolean {
  return Number.isInteger(value) && value >= low && value <= high;
}

/**
 * The instant at which the zone's wall clock shows that date and time; null
 * for a day that does not exist, a time out of range or an unknown zone. A
 * time in a spring-forward gap lands as far past the gap as it lay into it.
 */
export function zonedTime(
  year: number,
  month: number,
  day: number,
  hour: number,
  minute: number,
  zone: string,
): Date | null {
  if (!isWholeIn(month, 1, 12) || !isWholeIn(day, 1, 31) || !isWholeIn(hour, 0, 23) || !isWholeIn(minute, 0, 59)) {
    return null;
  }
  if (!Number.isInteger(year)) return null;
  const guess = utcWallTime(year, month, day, hour, minute);
  const check = new Date(guess);
  if (Number.isNaN(guess) || check.getUTCFullYear() !== year || check.getUTCDate() !== day) return null;
  const first = zoneOffset(guess, zone);
  if (first === null) return null;
  // The offset at the first answer settles times next to a daylight-saving change.
  const second = zoneOffset(guess - first, zone);
  if (second === null) return null;
  if (first === second || showsWallTime(guess - second, guess, zone)) return readTime(guess - second);
  if (showsWallTime(guess - first, guess, zone)) return readTime(guess - first);
  // A wall time inside a spring-forward gap: the offset from before the change
  // moves it forward by the gap, east or west of UTC alike.
  return readTime(guess - Math.min(first, second));
}

/** True when the zone's clock reads the wall time (given as UTC ms) at the instant. */
function showsWallTime(instant: number, wall: number, zone: string): boolean {
  const offset = zoneOffset(instant, zone);
  return offset !== null && instant + offset === wall;
}

/** The system's zone name; "UTC" when it names none the engine can use. */
export function localZone(): string {
  try {
    const zone = new Intl.DateTimeFormat().resolvedOptions().timeZone;
    return isKnownZone(zone) ? zone : "UTC";
  } catch {
    return "UTC";
  }
}

/** "America/Argentina/Buenos_Aires" reads "Buenos Aires". */
export function zoneCity(zone: string): string {
  return zone.slice(zone.lastIndexOf("/") + 1).replace(/_/g, " ");
}

function readClock(text: string): { hour: number; minute: number } | null {
  const match = /^(\d{2}):(\d{2})$/.exec(text);
  if (!match) return null;
  const hour = Number(match[1]);
  const minute = Number(match[2]);
  return hour <= 23 && minute <= 59 ? { hour, minute } : null;
}

/** "13:30" as "1:30 PM", or unchanged in 24-hour mode; a text that is no clock time stays as it is. */
export function halfHourLabel(text: string, clock24: boolean): string {
  const clock = readClock(text);
  if (clock24 || clock === null) return text;
  const hour = clock.hour % 12 === 0 ? 12 : clock.hour % 12;
  return `${hour}:${text.slice(3)} ${clock.hour < 12 ? "AM" : "PM"}`;
}

/** The local day's date at "HH:MM" local time; null for an unreadable day or time. */
export function atLocalTime(day: TimeValue, text: string): Date | null {
  const date = readTime(day);
  const clock = readClock(text);
  if (date === null || clock === null) return null;
  return zonedTime(date.getFullYear(), date.getMonth() + 1, date.getDate(), clock.hour, clock.minute, localZone());
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** The next half or full hour from now: its local day (at midnight) and its "HH:MM". */
export function nextHalfHour(): { day: Date; time: string } {
  const next = new Date();
  next.setSeconds(0, 0);
  if (next.getMinutes() < 30) next.setMinutes(30);
  else next.setHours(next.getHours() + 1, 0);
  return {
    day: new Date(next.getFullYear(), next.getMonth(), next.getDate()),
    time: `${twoDigits(next.getHours())}:${twoDigits(next.getMinutes())}`,
  };
}

/** Local midnight today: the first day a calendar may offer. */
export function startOfToday(): Date {
  const today = new Date();
  today.setHours(0, 0, 0, 0);
  return today;
}

/** Today plus n calendar days, at h:00 local time. */
export function daysAt(days: number, hour: number): Date {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + days, hour, 0, 0, 0);
}

/** The first Monday after today, at 9:00 local time. */
export function nextMonday(): Date {
  let ahead = 1;
  while (daysAt(ahead, 9).getDay() !== 1) ahead += 1;
  return daysAt(ahead, 9);
}

/** Whole calendar days from today to the time's local day (negative in the past). */
export function calendarDaysFromToday(date: Date): number {
  const now = new Date();
  const today = Date.UTC(now.getFullYear(), now.getMonth(), now.getDate());
  const then = Date.UTC(date.getFullYear(), date.getMonth(), date.getDate());
  return Math.round((then - today) / 86_400_000);
}

/**
 * The time of day as hour and two-digit minute: 12- or 24-hour as clock24
 * says, the locale's own style when it is not given; the local zone unless
 * one is named. "Time unknown" for an unreadable time or an unknown zone.
 */
export function clockText(time: TimeValue, clock24?: boolean, zone?: string): string {
  const date = readTime(time);
  if (date === null) return TIME_UNKNOWN;
  try {
    return new Intl.DateTimeFormat(undefined, {
      hour: "numeric",
      minute: "2-digit",
      ...(clock24 === undefined ? {} : { hourCycle: clock24 ? "h23" : "h12" }),
      ...(zone ? { timeZone: zone } : {}),
    }).format(date);
  } catch {
    return TIME_UNKNOWN;
  }
}

/** "Today at 9:30 AM", "Tomorrow at 9:30 AM" or "Mon, Jan 5 at 9:30 AM"; "Time unknown" when unreadable. */
export function whenText(time: TimeValue, clock24: boolean): string {
  const date = readTime(time);
  if (date === null) return TIME_UNKNOWN;
  const at = clockText(date, clock24);
  const days = calendarDaysFromToday(date);
  if (days === 0) return `Today at ${at}`;
  if (days === 1) return `Tomorrow at ${at}`;
  const day = new Intl.DateTimeFormat(undefined, { weekday: "short", day: "numeric", month: "short" }).format(date);
  return `${day} at ${at}`;
}

/** `whenText` to follow other words: "today at …", "tomorrow at …" or "on Mon, Jan 5 at …". */
export function whenPhrase(time: TimeValue, clock24: boolean): string {
  if (readTime(time) === null) return "at an unknown time";
  const text = whenText(time, clock24);
  if (text.startsWith("Today ") || text.startsWith("Tomorrow ")) return text[0].toLowerCase() + text.slice(1);
  return `on ${text}`;
}

/** "12 min", "2 h", "1 day" or "3 days" until the time; empty when the time cannot be read. */
export function startsIn(time: TimeValue): string {
  const date = readTime(time);
  if (date === null) return "";
  const seconds = Math.max(0, Math.floor((date.getTime() - Date.now()) / 1000));
  if (seconds < 3600) return `${Math.max(1, Math.round(seconds / 60))} min`;
  if (seconds < 86_400) return `${Math.round(seconds / 3600)} h`;
  const days = Math.round(seconds / 86_400);
  return days === 1 ? "1 day" : `${days} days`;
}
