import { readStored, writeStored } from "../../ui/storage";

export const SIDEBAR_WIDTH_KEY = "braskvelmo.sidebar.width";
export const SIDEBAR_MIN = 240;
export const SIDEBAR_MAX = 480;
export const SIDEBAR_DEFAULT = 320;
/** One arrow key press. */
export const SIDEBAR_STEP = 16;

export function clampWidth(px: number): number {
  return Math.min(SIDEBAR_MAX, Math.max(SIDEBAR_MIN, Math.round(px)));
}

/** A stored width: missing, zero or not a number gives 320; anything else is rounded and clamped. */
export function widthFrom(stored: string | null): number {
  if (stored === null || stored.trim() === "") return SIDEBAR_DEFAULT;
  const px = Number(stored);
  if (!Number.isFinite(px) || px === 0) return SIDEBAR_DEFAULT;
  return clampWidth(px);
}

export function readSidebarWidth(): number {
  return widthFrom(readStored(SIDEBAR_WIDTH_KEY));
}

export function storeSidebarWidth(px: number): void {
  writeStored(SIDEBAR_WIDTH_KEY, String(px));
}
