// The call dialog's preview of a start time in the invited people's zones.

import { readStoredZone } from "../../prefs/timeZones";
import { canonicalZone, clockText, localZone, readTime, zoneCity, zoneOffset, type TimeValue } from "./time";

export const ZONE_UNKNOWN = "time zone unknown";

export interface ZoneRow {
  /** First names joined by ", ". */
  names: string;
  /** The zone's city, or null for people whose zone the system does not know. */
  city: string | null;
  /** The start's time there, or "time zone unknown". */
  time: string;
  /** "<weekday, day, month> for them" when their calendar day differs from the user's, else null. */
  otherDay: string | null;
}

export interface ZoneTable {
  you: { city: string; time: string };
  rows: ZoneRow[];
}

export interface ZonedPerson {
  name: string;
  timezone: string | null;
}

function firstName(name: string): string {
  const trimmed = name.trim();
  const space = trimmed.indexOf(" ");
  return space < 0 ? trimmed : trimmed.slice(0, space);
}

function dayKey(instant: number, offset: number): string {
  return new Date(instant + offset).toISOString().slice(0, 10);
}

/**
 * The zone table for a start, or null when nobody invited lives in another
 * zone (or the start cannot be read). One row per other zone, in the order
 * people were invited; people whose zone is unknown share a last row.
 */
export function zoneTable(start: TimeValue, invited: readonly ZonedPerson[], clock24?: boolean): ZoneTable | null {
  const at = readTime(start);
  if (at === null) return null;
  const here = localZone();
  const hereCanonical = canonicalZone(here);
  const hereOffset = zoneOffset(at, here) ?? 0;
  const byZone = new Map<string, { zone: string; names: string[] }>();
  const unknown: string[] = [];
  for (const person of invited) {
    const stored = readStoredZone(person.timezone);
    if (stored === null) continue;
    const canonical = canonicalZone(stored);
    if (canonical === null) {
      unknown.push(firstName(person.name));
      continue;
    }
    if (canonical === hereCanonical) continue;
    const group = byZone.get(canonical) ?? { zone: stored, names: [] };
    group.names.push(firstName(person.name));
    byZone.set(canonical, group);
  }
  if (byZone.size === 0 && unknown.length === 0) return null;
  const rows: ZoneRow[] = [...byZone.values()].map(({ zone, names }) => {
    const offset = zoneOffset(at, zone) ?? hereOffset;
    const differs = dayKey(at.getTime(), offset) !== dayKey(at.getTime(), hereOffset);
    const day = new Intl.DateTimeFormat(undefined, { weekday: "short", day: "numeric", month: "short", timeZone: zone });
    return {
      names: names.join(", "),
      city: zoneCity(zone),
      time: clockText(at, clock24, zone),
      otherDay: differs ? `${day.format(at)} for them` : null,
    };
  });
  if (unknown.length > 0) rows.push({ names: unknown.join(", "), city: null, time: ZONE_UNKNOWN, otherDay: null });
  return { you: { city: zoneCity(here), time: clockText(at, clock24) }, rows };
}
