// Keeping the reading position when rows are added above, and placing a
// row's action bar where the list does not cut it off.

export interface Anchor {
  id: string | null;
  top: number;
  scrollTop: number;
  scrollHeight: number;
}

function messageElements(box: Element, excludeId?: string | null): HTMLElement[] {
  const all = Array.from(box.querySelectorAll<HTMLElement>('[id^="msg-"]'));
  return excludeId ? all.filter((el) => el.id !== `msg-${excludeId}`) : all;
}

/** The first message whose bottom lies below the box's top, with its offset, and the box's scroll state. */
export function captureAnchor(box: HTMLElement, excludeId?: string | null): Anchor {
  const boxTop = box.getBoundingClientRect().top;
  const rows = messageElements(box, excludeId);
  let lo = 0;
  let hi = rows.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (rows[mid].getBoundingClientRect().bottom > boxTop) hi = mid;
    else lo = mid + 1;
  }
  const row = rows[lo];
  return {
    id: row ? row.id : null,
    top: row ? row.getBoundingClientRect().top - boxTop : 0,
    scrollTop: box.scrollTop,
    scrollHeight: box.scrollHeight,
  };
}

/** Puts the anchored row back at its recorded offset; without it, keeps the distance from the bottom. */
export function restoreAnchor(box: HTMLElement, anchor: Anchor): void {
  const row = anchor.id ? box.ownerDocument.getElementById(anchor.id) : null;
  if (row && box.contains(row)) {
    const now = row.getBoundingClientRect().top - box.getBoundingClientRect().top;
    box.scrollTop += now - anchor.top;
  } else {
    box.scrollTop = anchor.scrollTop + (box.scrollHeight - anchor.scrollHeight);
  }
}

/** The bar's height when it has not been measured. */
export const ACTION_BAR_PX = 44;

/**
 * Where the action bar goes: null for its default place above the row,
 * else its top offset inside the row, so it never sits above the list's edge.
 */
export function barOffset(rowTop: number, rowHeight: number, barHeight: number = ACTION_BAR_PX): number | null {
  const h = barHeight > 0 ? barHeight : ACTION_BAR_PX;
  if (rowTop >= h) return null;
  if (rowTop >= 0) return rowHeight - 4;
  return 4 - rowTop;
}

/** `barOffset` for a row element in its scrolling container. */
export function actionBarOffset(row: HTMLElement): number | null {
  const box = row.closest(".bv-messages") ?? row.parentElement;
  const top = row.getBoundingClientRect().top - (box ? box.getBoundingClientRect().top : 0);
  const bar = row.querySelector<HTMLElement>(".bv-msg-actions");
  return barOffset(top, row.getBoundingClientRect().height, bar?.offsetHeight ?? 0);
}
