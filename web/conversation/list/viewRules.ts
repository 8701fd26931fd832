// The numbers and texts of the conversation view, kept apart so that they
// can be checked without a layout engine.

import type { Channel, Message } from "../../core/records";
import { formatTimeShort } from "../markup/formats";

/** Rows rendered at first and after returning to the bottom. */
export const WINDOW_ROWS = 120;
/** Rows added for each step up. */
export const WINDOW_STEP = 60;
/** Rows kept above a message the view jumps to. */
export const JUMP_SPARE = 20;
/** Closer than this to the bottom, the view follows new messages. */
export const BOTTOM_PX = 80;
/** Older messages start loading this far before the top is reached. */
export const OLDER_MARGIN_PX = 900;
/** A jump to the first unread loads at most this many older pages. */
export const JUMP_PAGES = 20;
export const STARRED_KEPT = 50;
export const FLASH_FOCUS_MS = 1_800;
export const FLASH_JUMP_MS = 1_600;

/**
 * The most rows rendered at once. Past it a step up lets the newest rendered
 * rows go and a step down the oldest, so a long history keeps only this many
 * rows in the page however far the user scrolls.
 */
export const WINDOW_MOST = WINDOW_ROWS + 3 * WINDOW_STEP;

/** The last rendered row when the window ends before the newest loaded row, found again by id or by time. */
export type WindowCut = { id: string; at: string };

/**
 * The rendered rows: `size` rows ending at the cut, or at the newest row when
 * there is no cut. Counted from its end, the window stays on the same rows
 * when older pages come in above and new messages below.
 */
export interface RowWindow {
  size: number;
  cut: WindowCut | null;
}

export const BOTTOM_WINDOW: RowWindow = { size: WINDOW_ROWS, cut: null };

type Row = Pick<Message, "id" | "createdAt">;

function cutAt(rows: readonly Row[], end: number): WindowCut | null {
  if (end >= rows.length) return null;
  const last = rows[end - 1];
  return last ? { id: last.id, at: last.createdAt } : null;
}

/** The rendered range [start, end) of the rows. */
export function windowRange(rows: readonly Row[], w: RowWindow): { start: number; end: number } {
  let end = rows.length;
  if (w.cut) {
    const { id, at } = w.cut;
    const i = rows.findIndex((m) => m.id === id);
    if (i >= 0) end = i + 1;
    else {
      // The cut row went (deleted, or confirmed under another id): the window ends where it stood.
      const after = rows.findIndex((m) => m.createdAt > at);
      end = after < 0 ? rows.length : after;
    }
  }
  return { start: Math.max(0, end - w.size), end };
}

/**
 * One step up: STEP more rows above (or the `room` there is, when fewer);
 * past the most, the newest rendered rows go.
 */
export function stepUp(rows: readonly Row[], w: RowWindow, room = WINDOW_STEP): RowWindow {
  const size = w.size + Math.max(0, Math.min(WINDOW_STEP, room));
  if (size <= WINDOW_MOST) return { size, cut: w.cut };
  const { end } = windowRange(rows, w);
  const kept = end - (size - WINDOW_MOST);
  return { size: WINDOW_MOST, cut: cutAt(rows, Math.max(1, kept)) ?? w.cut };
}

/** One step down, towards the newest row: STEP more rows below; past the most, the oldest rendered rows go. */
export function stepDown(rows: readonly Row[], w: RowWindow): RowWindow {
  const { end } = windowRange(rows, w);
  const next = Math.min(rows.length, end + WINDOW_STEP);
  return { size: Math.min(WINDOW_MOST, w.size + (next - end)), cut: cutAt(rows, next) };
}

/** The window after `n` newer rows were added below its end: it takes them, within the most. */
export function grownBelow(w: RowWindow, n: number): RowWindow {
  return { size: Math.min(WINDOW_MOST, w.size + n), cut: w.cut };
}

/**
 * The window that shows the row at this index with room to spare above: the
 * same window when the row is in it; for a row above it, the window reaches
 * up to the row's spare rows, letting its newest rows go past the most; for a
 * row below it, the window is laid anew from the row's spare rows down.
 */
export function windowToShow(rows: readonly Row[], index: number, w: RowWindow): RowWindow {
  const { start, end } = windowRange(rows, w);
  if (index >= start && index < end) return w;
  const from = Math.max(0, index - JUMP_SPARE);
  if (index < start && end - from <= WINDOW_MOST) return { size: end - from, cut: w.cut };
  const until = Math.min(rows.length, Math.max(from + WINDOW_MOST, index + 1));
  return { size: until - from, cut: cutAt(rows, until) };
}

/** The starred list after toggling the conversation: removed, or appended with only the last 50 kept. */
export function toggledStars(starred: readonly string[], id: string): { starred: string[]; on: boolean } {
  if (starred.includes(id)) return { starred: starred.filter((s) => s !== id), on: false };
  return { starred: [...starred, id].slice(-STARRED_KEPT), on: true };
}

/** "12 new messages since 9:41 AM". */
export function bannerText(count: number, since: string): string {
  return `${count}${count === 1 ? " new message" : " new messages"} since ${formatTimeShort(since)}`;
}

export function newBelowText(count: number): string {
  return `${count}${count === 1 ? " new message" : " new messages"}`;
}

/** Writing needs an open conversation that the user belongs to or that is not private. */
export function canWrite(c: Pick<Channel, "archived" | "isMember" | "isPrivate">): boolean {
  return !c.archived && (c.isMember || !c.isPrivate);
}

/**
 * Loaded messages with unsent ones among them, each where its time puts it: a
 * failed one kept from an earlier run stays above what was written after it.
 * On equal times the loaded message comes first.
 */
export function withUnsent(messages: readonly Message[], unsent: readonly Message[]): Message[] {
  if (unsent.length === 0) return messages as Message[];
  return [...messages, ...unsent].sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0));
}

/** The rows of the view: the loaded messages with the conversation's unsent ones outside threads. */
export function viewRows(messages: readonly Message[] | undefined, pending: readonly Message[], channelId: string): Message[] {
  if (!messages) return [];
  return withUnsent(messages, pending.filter((p) => p.channelId === channelId && !p.threadId));
}

/** Whether any loaded row after the unread start comes from someone else. */
export function unreadFromOthers(rows: readonly Message[], since: string, me: string): boolean {
  const after = Date.parse(since);
  return rows.some((m) => m.senderId !== me && Date.parse(m.createdAt) > after);
}
