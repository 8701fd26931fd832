// How consecutive messages fold together: a row repeats no face or name
// when its sender just spoke, and the list breaks into local days.

import type { Message } from "../../core/records";
import { dayLabel } from "../markup/formats";

/** A follow-on message must come this soon after the one before it. */
export const COMPACT_WITHIN_MS = 300_000;

function localDay(iso: string): string {
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? "" : `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
}

// A long history is grouped again on every render: each message's time and
// local day are worked out once per message object.
type Times = { at: number; day: string; iso: string };
const timesOf = new WeakMap<Message, Times>();

function times(m: Message): Times {
  let t = timesOf.get(m);
  if (t === undefined || t.iso !== m.createdAt) {
    t = { at: Date.parse(m.createdAt), day: localDay(m.createdAt), iso: m.createdAt };
    timesOf.set(m, t);
  }
  return t;
}

/** The message's creation time in ms (NaN when it cannot be read). */
export function timeOf(m: Message): number {
  return times(m).at;
}

/** True when the row shows no face or name: same sender, same local day, within 5 minutes, the one before not deleted. */
export function isCompact(previous: Message | undefined, m: Message): boolean {
  if (!previous || previous.deleted || previous.senderId !== m.senderId) return false;
  const [before, now] = [times(previous), times(m)];
  const gap = now.at - before.at;
  return gap >= 0 && gap < COMPACT_WITHIN_MS && before.day === now.day;
}

export interface DaySection {
  key: string;
  label: string;
  rows: Message[];
}

/** Consecutive rows of one local day, each section labelled with its first row's day. */
export function daySections(rows: readonly Message[]): DaySection[] {
  const sections: DaySection[] = [];
  let day: string | null = null;
  for (const m of rows) {
    const d = times(m).day;
    if (d !== day || sections.length === 0) {
      sections.push({ key: d, label: dayLabel(m.createdAt), rows: [] });
      day = d;
    }
    sections[sections.length - 1].rows.push(m);
  }
  return sections;
}

/** The key that keeps a row's element when its confirmed message replaces the pending copy. */
export function rowKey(m: Message): string {
  return m.clientId ?? m.id;
}
