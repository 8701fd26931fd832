// The preferences record's sections as the client reads them. Every field may
// be absent (an older service, a new account); a few read as on when absent,
// the rest as off, and values of the wrong type read as absent.

import type { SoundKind } from "../core/notification";
import type { Preferences } from "../core/records";

export interface AvailabilityPrefs {
  workingHours: boolean;
  days: "every" | "weekdays" | "custom";
  start: string;
  end: string;
  /** 0 = Sunday, ascending. */
  customDays: number[];
  /** Null follows the workspace. */
  timezone: string | null;
  autoFocus: boolean;
  autoAfterHours: boolean;
}

export type { SoundKind };

export interface NotificationPrefs {
  level: "all" | "mentions" | "nothing";
  threads: boolean;
  reactions: boolean;
  keywords: string[];
  sound: string;
  sounds: Partial<Record<SoundKind, string>>;
  preview: boolean;
  velmoInvites: boolean;
}

export interface NavigationPrefs {
  sort: "alpha" | "recent";
  unreadsOnTop: boolean;
  dmCount: DmCount;
  starred: string[];
}

export interface AppearancePrefs {
  theme: string;
  density: "comfortable" | "compact";
  fontScale: 90 | 100 | 110 | 125;
  clock24: boolean;
}

export interface MessagesPrefs {
  names: "full" | "first";
  emoticons: boolean;
  enterSends: boolean;
  inlineMedia: boolean;
}

export interface ReadPrefs {
  openAt: "oldest_unread" | "newest";
  markOnOpen: boolean;
}

export interface StatusPrefs {
  away: boolean;
  emoji: string | null;
  text: string;
  until: string | null;
}

/** The seven sections; any section or field may be absent in a record. */
export interface PrefSections {
  availability: Partial<AvailabilityPrefs>;
  notifications: Partial<NotificationPrefs>;
  navigation: Partial<NavigationPrefs>;
  appearance: Partial<AppearancePrefs>;
  messages: Partial<MessagesPrefs>;
  read: Partial<ReadPrefs>;
  status: Partial<StatusPrefs>;
}

export type PrefSection = keyof PrefSections;

/** A change: only the changed sections, and in them only the changed fields. */
export type PrefsPatch = { [S in PrefSection]?: Partial<PrefSections[S]> };

export type PrefPaneKey = Exclude<PrefSection, "status"> | "updates";

export const PREF_PANES: ReadonlyArray<{ key: PrefPaneKey; label: string }> = [
  { key: "availability", label: "Availability" },
  { key: "notifications", label: "Notifications" },
  { key: "navigation", label: "Navigation" },
  { key: "appearance", label: "Appearance" },
  { key: "messages", label: "Messages & media" },
  { key: "read", label: "Mark as read" },
  { key: "updates", label: "Updates" },
];

/** The switches whose absence means on. */
export const ON_WHEN_ABSENT: ReadonlyArray<readonly [PrefSection, string]> = [
  ["notifications", "reactions"],
  ["notifications", "preview"],
  ["messages", "emoticons"],
  ["messages", "enterSends"],
  ["messages", "inlineMedia"],
  ["read", "markOnOpen"],
];

type Sections = Preferences["prefs"] | Partial<PrefSections> | null | undefined;

function field(prefs: Sections, section: PrefSection, name: string): unknown {
  const part = (prefs as Record<string, unknown> | null | undefined)?.[section];
  return typeof part === "object" && part !== null ? (part as Record<string, unknown>)[name] : undefined;
}

/** A switch as its readers take it: its stored value, else on for the six above and off for the rest. */
export function prefFlag(prefs: Sections, section: PrefSection, name: string): boolean {
  const value = field(prefs, section, name);
  if (typeof value === "boolean") return value;
  return ON_WHEN_ABSENT.some(([s, f]) => s === section && f === name);
}

export const DM_COUNTS = [5, 10, 15, 25, 50] as const;
export type DmCount = (typeof DM_COUNTS)[number];

/** How many direct messages the sidebar shows: 15 unless one of the offered counts is stored. */
export function dmCount(prefs: Sections): DmCount {
  const value = field(prefs, "navigation", "dmCount");
  return DM_COUNTS.find((count) => count === value) ?? 15;
}

/** The notification level; the conversation details read "mentions" when it is absent. */
export function notifyLevel(prefs: Sections): NotificationPrefs["level"] {
  const value = field(prefs, "notifications", "level");
  return value === "all" || value === "nothing" || value === "mentions" ? value : "mentions";
}

/** The optimistic copy of a record with a change laid over the sections it names. */
export function withPatch<R extends { prefs: object }>(record: R, patch: PrefsPatch): R {
  const prefs = { ...(record.prefs as Record<string, Record<string, unknown> | undefined>) };
  for (const [section, fields] of Object.entries(patch)) {
    if (fields) prefs[section] = { ...prefs[section], ...fields };
  }
  return { ...record, prefs };
}

export const KEYWORD_LIMIT = 30;

/**
 * Adds the field's comma-separated words to the keywords: trimmed, none
 * empty, the first 30 kept, and no word twice in any case, as the service
 * matches them: the spelling that came first stays.
 */
export function addKeywords(keywords: readonly string[], field: string): string[] {
  const words = field
    .split(",")
    .map((word) => word.trim())
    .filter((word) => word !== "");
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const word of [...keywords, ...words]) {
    const key = word.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    kept.push(word);
  }
  return kept.slice(0, KEYWORD_LIMIT);
}

/** Ticks or unticks a weekday of the custom working days, keeping them in order. */
export function withCustomDay(days: readonly number[], day: number, on: boolean): number[] {
  const rest = days.filter((d) => d !== day);
  return (on ? [...rest, day] : rest).sort((a, b) => a - b);
}
