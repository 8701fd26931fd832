// The small display formats every conversation view shares: times, day
// labels, relative times, sizes, names and the short text of a link.
//
// Nothing here throws. A time that is not a valid instant reads as an empty
// text. When the web view's Intl cannot format (a locale or zone it does not
// know), the formats fall back to the default locale in the local zone, then
// to a fixed numeric form with English names.
import type { Channel } from "../../core/records";
import { isKnownZone, readTime } from "../../shell/time/time";
import { personOf, type PeopleMap } from "./mentions";

/** Process-wide display preferences; the chat root sets them from the user's preferences. */
export const displayPrefs: { clock24: boolean; firstNames: boolean } = { clock24: false, firstNames: false };

export type TimeInput = string | number | Date | null | undefined;

const DAY_MS = 86_400_000;
const WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const MONTHS = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];

// Formatters are costly to build and rows format on every render: keep a
// few, keyed by what they were built with.
const FORMATTERS = new Map<string, Intl.DateTimeFormat>();
const FORMATTER_CAP = 64;

function formatter(locale: string | undefined, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = (locale ?? "") + "|" + JSON.stringify(options);
  let f = FORMATTERS.get(key);
  if (!f) {
    f = new Intl.DateTimeFormat(locale, options);
    if (FORMATTERS.size >= FORMATTER_CAP) FORMATTERS.clear();
    FORMATTERS.set(key, f);
  }
  return f;
}

/** The first of: the view's locale, the default locale ("en"), in that order; null when both fail. */
function localised(d: Date, options: Intl.DateTimeFormatOptions): string | null {
  for (const locale of [undefined, "en"]) {
    try {
      return formatter(locale, options).format(d);
    } catch {
      // An unknown locale or zone: try the next, then the fixed form.
    }
  }
  return null;
}

function clockOptions(clock24: boolean): Intl.DateTimeFormatOptions {
  return clock24 ? { hour: "numeric", minute: "2-digit", hourCycle: "h23" } : { hour: "numeric", minute: "2-digit", hour12: true };
}

function numericTime(d: Date, clock24: boolean): string {
  const h = d.getHours();
  const mm = String(d.getMinutes()).padStart(2, "0");
  if (clock24) return h + ":" + mm;
  return ((h + 11) % 12) + 1 + ":" + mm + (h < 12 ? " AM" : " PM");
}

/**
 * The local time of day, hour and two-digit minutes, 12-hour with AM/PM
 * unless clock24. Given a zone (another person's), the time there; an
 * unknown zone answers "" so the caller shows no local time.
 */
export function formatTime(t: TimeInput, clock24: boolean = displayPrefs.clock24, zone?: string): string {
  const d = readTime(t);
  if (!d) return "";
  if (zone !== undefined) {
    if (!isKnownZone(zone)) return "";
    return localised(d, { ...clockOptions(clock24), timeZone: zone }) ?? "";
  }
  return localised(d, clockOptions(clock24)) ?? numericTime(d, clock24);
}

const FULL_TIME: Intl.DateTimeFormatOptions = { year: "numeric", month: "numeric", day: "numeric", hour: "numeric", minute: "numeric", second: "numeric" };

/**
 * The date and time to the second as the view's locale writes them, as
 * `toLocaleString()` does; through a kept formatter, which the web view's
 * engine does not keep for `toLocaleString()` and every row shows one.
 */
export function formatFullTime(t: TimeInput): string {
  const d = readTime(t);
  if (!d) return "";
  return localised(d, FULL_TIME) ?? d.toLocaleString();
}

// A trailing AM/PM marker; the web view puts U+202F before it, so the
// optional spaces take any space character.
const DAY_PERIOD_RE = /\s?[AaPp]\.?\s?[Mm]\.?$/;

/** `formatTime` without its AM/PM marker. */
export function formatTimeShort(t: TimeInput, clock24: boolean = displayPrefs.clock24, zone?: string): string {
  return formatTime(t, clock24, zone).replace(DAY_PERIOD_RE, "").trim();
}

function localMidnight(d: Date): number {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

export function ordinal(day: number): string {
  const mod100 = day % 100;
  if (mod100 >= 11 && mod100 <= 13) return "th";
  switch (day % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

// Names come from the calendar date the local getters give, formatted at
// noon UTC, so the name always matches the date even when Intl's zone and
// the engine's local zone disagree.
function nameOf(d: Date, part: "weekday" | "month"): string {
  const noon = new Date(Date.UTC(2000, 0, 1, 12));
  noon.setUTCFullYear(d.getFullYear(), d.getMonth(), d.getDate());
  return localised(noon, { [part]: "long", timeZone: "UTC" }) ?? (part === "weekday" ? WEEKDAYS[d.getDay()] : MONTHS[d.getMonth()]);
}

/**
 * "Today", "Yesterday", a weekday within the last week, else the long form
 * ("Friday, March 3rd", with ", 2023" when not this year). Days are counted
 * between local midnights, so a daylight-saving day still counts as one.
 */
export function dayLabel(t: TimeInput): string {
  const d = readTime(t);
  if (!d) return "";
  const today = new Date();
  const days = Math.round((localMidnight(today) - localMidnight(d)) / DAY_MS);
  if (days === 0) return "Today";
  if (days === 1) return "Yesterday";
  const weekday = nameOf(d, "weekday");
  if (days >= 2 && days <= 6) return weekday;
  const day = d.getDate();
  const year = d.getFullYear() === today.getFullYear() ? "" : ", " + d.getFullYear();
  return weekday + ", " + nameOf(d, "month") + " " + day + ordinal(day) + year;
}

/** "just now", "5m ago", "3h ago", then the day label. */
export function relativeTime(t: TimeInput): string {
  const d = readTime(t);
  if (!d) return "";
  const s = Math.round((Date.now() - d.getTime()) / 1000);
  if (s < 60) return "just now";
  if (s < 3600) return Math.floor(s / 60) + "m ago";
  if (s < 86_400) return Math.floor(s / 3600) + "h ago";
  return dayLabel(d);
}

/** "1023 B", "1.0 KB", "12.5 MB" (no larger unit). */
export function formatSize(n: number): string {
  if (!Number.isFinite(n)) return "";
  if (n < 1024) return n + " B";
  if (n < 1_048_576) return (n / 1024).toFixed(1) + " KB";
  return (n / 1_048_576).toFixed(1) + " MB";
}

/** The name, or with first names on, its first word. */
export function displayName(name: string): string {
  if (typeof name !== "string") return "";
  if (!displayPrefs.firstNames) return name;
  return name.trim().split(/\s/)[0] || name;
}

export type ChannelsMap = Readonly<Record<string, Pick<Channel, "id" | "kind" | "name"> | undefined>>;

/** A channel's name; a DM's other members; a DM with oneself "<name> (you)". */
export function conversationName(
  c: Pick<Channel, "kind" | "name" | "memberIds">,
  me: string,
  people: PeopleMap,
): string {
  if (c.kind !== "dm") return c.name || "channel";
  const others = (c.memberIds ?? []).filter((id) => id !== me);
  if (others.length === 0) return (personOf(people, me)?.name || "You") + " (you)";
  return others.map((id) => personOf(people, id)?.name || "Someone").join(", ");
}

const PATH_SHOWN = 26;
const PATH_MAX = 28;

/** A link as "host/first…?key=…"; a text that is no URL stays as it is. */
export function shortLinkText(url: string): string {
  let u: URL;
  try {
    u = new URL(url);
  } catch {
    return url;
  }
  const host = u.host.replace(/^www\./i, "");
  const segments = u.pathname.split("/").filter(Boolean);
  let path = segments.length ? "/" + segments[0] + (segments.length > 1 ? "/…" : "") : "";
  const chars = Array.from(path);
  if (chars.length > PATH_MAX) path = chars.slice(0, PATH_SHOWN).join("") + "…";
  const firstKey = u.searchParams.keys().next();
  const query = firstKey.done ? "" : "?" + firstKey.value + "=…";
  return host + path + query;
}
