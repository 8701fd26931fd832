// The search pane's filters and the query members they become, on the local calendar.

import type { SearchFilters as SearchMembers } from "../../core/apiClient";

export type SearchWhen = "any" | "today" | "yesterday" | "week" | "month" | "custom";

export interface SearchFilters {
  from: string | null;
  when: SearchWhen;
  /** A day as "YYYY-MM-DD", or empty. */
  start: string;
  end: string;
  in: string | null;
}

export const EMPTY_FILTERS: SearchFilters = { from: null, when: "any", start: "", end: "", in: null };

/** The "When" choices in the select's order. */
export const SEARCH_WHEN_CHOICES: ReadonlyArray<{ value: SearchWhen; label: string }> = [
  { value: "any", label: "Any time" },
  { value: "today", label: "Today" },
  { value: "yesterday", label: "Yesterday" },
  { value: "week", label: "Last 7 days" },
  { value: "month", label: "Last 30 days" },
  { value: "custom", label: "Days I choose…" },
];

/** True when a filter narrows the search. */
export function filterIsSet(filters: SearchFilters): boolean {
  return filters.from !== null || filters.in !== null || filters.when !== "any";
}

/** Local midnight `days` calendar days from today. */
function localMidnight(days: number, from = new Date()): Date {
  return new Date(from.getFullYear(), from.getMonth(), from.getDate() + days);
}

/** Times go out as fixed-width ISO texts: years 0000 to 9999 only. */
function isSendable(date: Date): boolean {
  return !Number.isNaN(date.getTime()) && date.toISOString().length === 24;
}

/**
 * Local midnight of a "YYYY-MM-DD" day, or null when it does not count: an
 * empty text, a year before 1970, month or day zero, a day the calendar does
 * not have (2026-02-31), or a day past the dates that can be sent.
 */
export function searchDay(text: string): Date | null {
  const match = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(text.trim());
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (year < 1970 || month < 1 || month > 12 || day < 1) return null;
  const date = new Date(year, month - 1, day);
  if (date.getDate() !== day || date.getMonth() !== month - 1) return null;
  // The day after must be sendable too: it is the search's exclusive end.
  return isSendable(date) && isSendable(localMidnight(1, date)) ? date : null;
}

/** True when a custom day was typed but will not be sent; its field says so. */
export function isUnsentDay(text: string): boolean {
  return text.trim() !== "" && searchDay(text) === null;
}

/** The filters as the search's query members: after inclusive, before exclusive, as ISO texts. */
export function searchParams(filters: SearchFilters): SearchMembers {
  const members: SearchMembers = {};
  if (filters.from) members.from = filters.from;
  if (filters.in) members.in = filters.in;
  let after: Date | null = null;
  let before: Date | null = null;
  switch (filters.when) {
    case "today":
      after = localMidnight(0);
      break;
    case "yesterday":
      after = localMidnight(-1);
      before = localMidnight(0);
      break;
    case "week":
      after = localMidnight(-6);
      break;
    case "month":
      after = localMidnight(-29);
      break;
    case "custom": {
      let first = searchDay(filters.start);
      let last = searchDay(filters.end);
      if (first && last && first > last) [first, last] = [last, first];
      after = first;
      before = last && localMidnight(1, last);
      break;
    }
    case "any":
      break;
  }
  if (after) members.after = after.toISOString();
  if (before) members.before = before.toISOString();
  return members;
}
