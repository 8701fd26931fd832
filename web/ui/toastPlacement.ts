// Where the toast stack goes. Toasts stay above everything, so what a
// dialog's own action reports can be read and a toast's action pressed while
// the dialog is open; but they never sit over what the user reaches for next:
// the conversation header and its tabs, an open side pane, the head and
// every control of an open dialog, the action bar of the message row under
// the pointer, and the control that raised them. The stack keeps to the top
// right; an open pane in that corner sends it to the pane's left, and within
// its column it starts at the first height whose band is clear of all of
// these. When no height of those columns is clear (a large dialog with
// controls all down its right side), it tries the columns just left of what
// it keeps clear of, nearest the corner first, and the window's left edge.

/** Toasts start below the screens' top bars (52 px in the chat), never over their buttons. */
export const TOAST_TOP_PX = 60;
export const TOAST_RIGHT_PX = 12;
export const TOAST_WIDTH_PX = 348;
/** Room between what a toast keeps clear of and the toast. */
export const TOAST_GAP_PX = 8;
/** How far down a stack of toasts reaches at least: a toast with the peeks of two behind it. */
export const TOAST_BAND_PX = 110;

/** A box on the screen, as laid out now. */
export type Box = { left: number; right: number; top: number; bottom: number };

/** What the stack keeps clear of: boxes that no toast may cover, and side panes it goes beside. */
export type Layout = { keepClear: readonly Box[]; panes: readonly Box[] };

/** The stack's place: its distance from the top and from the right edge of the viewport. */
export type ToastPlace = { top: number; right: number };

export const toastWidth = (viewportWidth: number) => Math.min(TOAST_WIDTH_PX, viewportWidth - 2 * TOAST_RIGHT_PX);

// A stack over a box, or closer above or below it than the gap.
const crowds = (stack: Box, b: Box) =>
  stack.left < b.right && stack.right > b.left && stack.top < b.bottom + TOAST_GAP_PX && stack.bottom > b.top - TOAST_GAP_PX;

/**
 * The first height in a column, from the top down, whose band of `band`
 * pixels covers none of the boxes and ends within the viewport; null when
 * there is none.
 */
function firstClearTop(column: { left: number; right: number }, boxes: readonly Box[], band: number, viewportHeight: number): number | null {
  const tops = [TOAST_TOP_PX, ...boxes.map((b) => Math.ceil(b.bottom) + TOAST_GAP_PX)].filter((t) => t >= TOAST_TOP_PX).sort((a, b) => a - b);
  for (const top of tops) {
    if (top + band > viewportHeight) break;
    const stack = { ...column, top, bottom: top + band };
    if (!boxes.some((b) => crowds(stack, b))) return top;
  }
  return null;
}

/** Where the stack goes in a viewport of this size, for a stack `band` pixels tall. */
export function toastPlace(layout: Layout, viewport: { width: number; height: number }, band = TOAST_BAND_PX): ToastPlace {
  const width = toastWidth(viewport.width);
  // The corner first, then beside each open pane, rightmost first.
  const rights = [TOAST_RIGHT_PX, ...[...layout.panes].sort((a, b) => b.left - a.left).map((p) => Math.ceil(viewport.width - p.left) + TOAST_RIGHT_PX)];
  // Then just left of each box kept clear, nearest the corner first, and the window's left edge.
  const lefts = [...new Set(layout.keepClear.map((b) => Math.floor(b.left)))].sort((a, b) => b - a);
  rights.push(...lefts.map((left) => viewport.width - left + TOAST_GAP_PX), viewport.width - TOAST_RIGHT_PX - width);
  const boxes = [...layout.keepClear, ...layout.panes];
  for (const right of new Set(rights)) {
    const column = { left: viewport.width - right - width, right: viewport.width - right };
    if (column.left < 0) continue;
    const top = firstClearTop(column, boxes, band, viewport.height);
    if (top !== null) return { top, right };
  }
  // Nowhere clear of everything: the corner, below whatever reaches into its top.
  const column = { left: viewport.width - TOAST_RIGHT_PX - width, right: viewport.width - TOAST_RIGHT_PX };
  let top = TOAST_TOP_PX;
  for (const b of boxes) {
    const reached = b.top < TOAST_TOP_PX + band && b.bottom > TOAST_TOP_PX && b.bottom + TOAST_GAP_PX + band <= viewport.height;
    if (b.left < column.right && b.right > column.left && reached) top = Math.max(top, Math.ceil(b.bottom) + TOAST_GAP_PX);
  }
  return { top, right: TOAST_RIGHT_PX };
}

// What of the page the stack keeps clear of: the conversation's header with
// its tabs below it, the heads of open dialogs (their title and close
// button) and every control in them, the action bar a message row shows
// while the pointer or the focus is on it (hidden bars have no box), and
// open side panes.
const CONTROL =
  'button, a[href], input, select, textarea, summary, [role="button"], [role="menuitem"], [role="tab"], [role="radio"], [role="checkbox"], [role="switch"], [role="option"]';
const DIALOG_CONTROLS = CONTROL.split(", ")
  .flatMap((c) => [`[role="dialog"] ${c}`, `[role="alertdialog"] ${c}`])
  .join(", ");

const HEADS = '[data-slot="dialog-header"], [data-slot="alert-dialog-header"], .bv-ui-dialog-x, .bv-conv-head, .bv-tabs, .bv-msg-actions';
const PANES = ".bv-pane";

const boxOf = (el: Element): Box | null => {
  const r = el.getBoundingClientRect();
  return r.width === 0 && r.height === 0 ? null : { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
};

/** Reads what the stack keeps clear of in a document, as laid out now, with the controls that raised the toasts shown. */
export function readLayout(doc: Document, raisers: Iterable<Element> = []): Layout {
  const keepClear: Box[] = [];
  for (const el of [...doc.querySelectorAll(`${HEADS}, ${DIALOG_CONTROLS}`), ...raisers]) {
    if (!el.isConnected || el.closest("[data-sonner-toaster]")) continue;
    const box = boxOf(el);
    if (box) keepClear.push(box);
  }
  const panes = [...doc.querySelectorAll(PANES)].map(boxOf).filter((b): b is Box => b !== null);
  return { keepClear, panes };
}

/** How far down the shown stack reaches: its front toast and the peeks behind it, at least the usual band. */
export function stackBand(doc: Document): number {
  const toasts = [...doc.querySelectorAll("[data-sonner-toast]")];
  const front = Math.max(0, ...toasts.map((t) => t.getBoundingClientRect().height));
  return Math.max(TOAST_BAND_PX, Math.ceil(front) + 2 * 14);
}

// ---- the controls that raised the toasts on screen ----


let pressed: Element | null = null;
const raisers = new Map<string | number, Element>();
const listeners = new Set<() => void>();
const changed = () => listeners.forEach((l) => l());

/** Remembers the control a pointer or key press went to: a toast raised now answers it. */
export function notePress(target: EventTarget | null): void {
  if (!(target instanceof Element) || target.closest("[data-sonner-toaster]")) return;
  pressed = target.closest(CONTROL);
}

/** The control last pressed, while it is still on the page. */
export function lastPressed(): Element | null {
  return pressed?.isConnected ? pressed : null;
}

/** A toast shown: the control that raised it stays uncovered while it shows. */
export function raisedBy(id: string | number, control: Element | null): void {
  if (control) raisers.set(id, control);
  else raisers.delete(id);
  changed();
}

/** A toast gone. */
export function toastGone(id: string | number): void {
  if (raisers.delete(id)) changed();
}

export const liveRaisers = (): Element[] => [...raisers.values()];

export function onRaisersChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
