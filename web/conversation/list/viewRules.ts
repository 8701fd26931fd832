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

/** The window that shows the row at this index with room to spare above, never smaller than now. */
export function windowToShow(rowCount: number, index: number, current: number): number {
  return Math.max(current, rowCount - index + JUMP_SPARE);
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

/** The rows of the view: the loaded messages and then the conversation's unsent ones outside threads. */
export function viewRows(messages: readonly Message[] | undefined, pending: readonly Message[], channelId: string): Message[] {
  if (!messages) return [];
  const mine = pending.filter((p) => p.channelId === channelId && !p.threadId);
  return mine.length === 0 ? (messages as Message[]) : [...messages, ...mine];
}

/** Whether any loaded row after the unread start comes from someone else. */
export function unreadFromOthers(rows: readonly Message[], since: string, me: string): boolean {
  const after = Date.parse(since);
  return rows.some((m) => m.senderId !== me && Date.parse(m.createdAt) > after);
}
