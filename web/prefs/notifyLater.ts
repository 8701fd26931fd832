// "Not now" on the notification banner: for which state, and when.

import { readStored, writeStored } from "../ui/storage";
import type { NotifyState } from "./notifyPermission";

export const NOTIFY_LATER_KEY = "velmo.notify.later";
export const NOTIFY_LATER_MS = 604_800_000; // 7 days

type Later = { state: "ask" | "blocked"; at: number };

function readLater(): Later | null {
  const text = readStored(NOTIFY_LATER_KEY);
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null) return null;
    const { state, at } = value as Record<string, unknown>;
    if ((state !== "ask" && state !== "blocked") || typeof at !== "number" || !Number.isFinite(at)) return null;
    return { state, at };
  } catch {
    return null;
  }
}

/**
 * Whether a "Not now" still hides the banner for this state: the same state,
 * under 7 days ago. A time ahead of now (the clock was set back) counts as
 * no dismissal, or it would hide the banner for as long as it lies ahead.
 */
export function dismissedLater(state: NotifyState, now: number = Date.now()): boolean {
  const later = readLater();
  if (!later || later.state !== state || later.at > now) return false;
  return now - later.at < NOTIFY_LATER_MS;
}

export function rememberLater(state: "ask" | "blocked", now: number = Date.now()): void {
  writeStored(NOTIFY_LATER_KEY, JSON.stringify({ state, at: now }));
}
