// The rules of the own profile form and of a profile's contact entries.
// Lengths count characters (code points), never UTF-16 units: a name of
// emoji is as long as it looks.

import type { Profile } from "../../core/records";
import { clipCodePoints } from "../../core/clipGraphemes";
import { profileZoneChange, profileZoneValue, readStoredZone } from "../../prefs/timeZones";
import { clockText, isKnownZone, localZone, type TimeValue } from "../time/time";

export type ProfileFieldKey = "name" | "designation" | "pronouns" | "phone" | "locationCity" | "locationCountry";

export interface ProfileField {
  key: ProfileFieldKey;
  label: string;
  placeholder?: string;
  max: number;
}

export const PROFILE_FIELDS: readonly ProfileField[] = [
  { key: "name", label: "Full name", max: 80 },
  { key: "designation", label: "Title", placeholder: "Product designer at Lindqvist & Co", max: 80 },
  { key: "pronouns", label: "Pronouns", placeholder: "they/them", max: 24 },
  { key: "phone", label: "Phone", placeholder: "+46 70 123 45 67", max: 32 },
  { key: "locationCity", label: "City", max: 120 },
  { key: "locationCountry", label: "Country", max: 120 },
];

export const NAME_TOO_SHORT = "Your name needs at least 2 characters.";
export const PHOTO_NOT_PICTURE = "Pick a picture: PNG, JPEG, WebP or GIF.";
export const PHOTO_TOO_BIG = "Pictures up to 10 MB.";
export const PHOTO_MAX_BYTES = 10 * 1024 * 1024;
export const PHOTO_TYPES = "image/png,image/jpeg,image/webp,image/gif";

/** The form's values: the six fields and the time zone select's value. */
export type ProfileForm = Record<ProfileFieldKey, string> & { timezone: string };

export function charCount(text: string): number {
  return Array.from(text).length;
}

/** A field's text cut to its maximum in characters. */
export function capField(key: ProfileFieldKey, text: string): string {
  const field = PROFILE_FIELDS.find((f) => f.key === key);
  return field ? clipCodePoints(text, field.max) : text;
}

/** The form as a loaded profile fills it: empty for absent fields, the zone in effect for no zone. */
export function formOf(profile: Partial<Profile> | null | undefined): ProfileForm {
  const form = { timezone: profileZoneValue(profile?.timezone) } as ProfileForm;
  for (const { key } of PROFILE_FIELDS) {
    const value = profile?.[key];
    form[key] = typeof value === "string" ? value : "";
  }
  return form;
}

export type ProfileChanges = Partial<Pick<Profile, ProfileFieldKey | "timezone">>;

/**
 * What a save sends: the fields whose trimmed value differs from the loaded
 * one (an emptied field as null; the name always as text), and the zone,
 * where "Not set" is no zone at all and goes out as null. An error instead
 * when the name is too short.
 */
export function profileChanges(loaded: Partial<Profile> | null, form: ProfileForm): { error: string } | { changes: ProfileChanges } {
  if (charCount(form.name.trim()) < 2) return { error: NAME_TOO_SHORT };
  const changes: ProfileChanges = {};
  for (const { key } of PROFILE_FIELDS) {
    const before = typeof loaded?.[key] === "string" ? (loaded[key] as string).trim() : "";
    const after = form[key].trim();
    if (after === before) continue;
    if (key === "name") changes.name = after;
    else changes[key] = after === "" ? null : after;
  }
  const zone = profileZoneChange(loaded?.timezone, form.timezone);
  if (zone) changes.timezone = zone.timezone;
  return { changes };
}

/** Why a chosen picture is refused, or null when it may be uploaded. */
export function photoProblem(file: Pick<File, "type" | "size">): string | null {
  if (typeof file.type !== "string" || !file.type.startsWith("image/")) return PHOTO_NOT_PICTURE;
  if (file.size > PHOTO_MAX_BYTES) return PHOTO_TOO_BIG;
  return null;
}

/**
 * The address to write to as a "mailto:" URL holding nothing but the
 * address: characters that would start a query, a fragment or another
 * header in the mail program are percent-encoded. Null for no address.
 */
export function mailtoUrl(email: string | null | undefined): string | null {
  if (typeof email !== "string") return null;
  const address = email.trim();
  const at = address.lastIndexOf("@");
  if (at <= 0 || at === address.length - 1) return null;
  return `mailto:${encodeURIComponent(address.slice(0, at))}@${encodeURIComponent(address.slice(at + 1))}`;
}

/** "tel:" with the number's "+" and digits only; null when no digit is left. */
export function telUrl(phone: string | null | undefined): string | null {
  if (typeof phone !== "string") return null;
  const dialled = phone.replace(/[^\d+]/g, "");
  return /\d/.test(dialled) ? `tel:${dialled}` : null;
}

/** The time now in the person's zone, or null when the zone is unset or unknown to the system. */
export function localTimeIn(zone: string | null | undefined, now: TimeValue, clock24?: boolean): string | null {
  const name = readStoredZone(zone);
  if (!isKnownZone(name)) return null;
  return clockText(now, clock24, name);
}

/** The zones the select offers: the own one, the system's, then every zone the system knows; no repeats. */
export function timeZoneChoices(own: string | null | undefined): string[] {
  const all: string[] = [];
  const mine = readStoredZone(own);
  if (mine) all.push(mine);
  all.push(localZone());
  try {
    const supported = (Intl as { supportedValuesOf?: (key: string) => string[] }).supportedValuesOf?.("timeZone");
    if (Array.isArray(supported)) all.push(...supported);
  } catch {
    // No list from this system: the own and the system's zones remain.
  }
  return [...new Set(all.filter((z) => typeof z === "string" && z.trim() !== ""))];
}
