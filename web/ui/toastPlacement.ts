// Where the toast stack goes. Toasts stay above everything, so what a
// dialog's own action reports can be read and a toast's action pressed while
// the dialog is open; but they never sit over a control the user can reach:
// with a dialog open, its head and every control in it; otherwise the
// conversation header and its tabs, every control of the page, the action
// bar of the message row under the pointer, and the control that raised
// them; an open menu or popover whole, in either case. The stack keeps to
// the top right; an open pane in that corner sends it to the pane's left,
// and within its column it starts at the first height whose band is clear
// of all of these. When no height of those columns is clear, it tries the
// columns just left of what it keeps clear of, nearest the corner first,
// and the window's left edge; then the stack's own height without room for
// more toasts, and narrower toasts; then all of that again over a pane, off
// its controls. When nothing is clear it has no place: it waits, hidden and
// with its time held, until a place comes free.

/** Toasts start below the screens' top bars (52 px in the chat), never over their buttons. */
export const TOAST_TOP_PX = 60;
export const TOAST_RIGHT_PX = 12;
export const TOAST_WIDTH_PX = 348;
/** The narrowest a toast gets to find room; its text wraps. */
export const TOAST_NARROWEST_PX = 260;
/** Room between what a toast keeps clear of and the toast. */
export const TOAST_GAP_PX = 8;
/** How far down a stack of toasts reaches at least: a toast with the peeks of two behind it. */
export const TOAST_BAND_PX = 110;
/** The most columns tried beside what the stack keeps clear of. */
const MAX_COLUMNS = 32;

/** A box on the screen, as laid out now. */
export type Box = { left: number; right: number; top: number; bottom: number };

/** What the stack keeps clear of: boxes that no toast may cover, and side panes it goes beside. */
export type Layout = { keepClear: readonly Box[]; panes: readonly Box[] };

/** The stack's place: its distance from the top and from the right edge of the viewport, and its toasts' width. */
export type ToastPlace = { top: number; right: number; width: number };

export const toastWidth = (viewportWidth: number) => Math.min(TOAST_WIDTH_PX, viewportWidth - 2 * TOAST_RIGHT_PX);

/**
 * The first height in a column, from the top down, whose band of `band`
 * pixels covers none of the boxes, nor comes closer to one than the gap, and
 * ends within the viewport; null when there is none.
 */
function firstClearTop(column: { left: number; right: number }, boxes: readonly Box[], band: number, viewportHeight: number): number | null {
  // The tops a box rules out: those from which the band would reach it.
  const ruledOut = boxes
    .filter((b) => b.left < column.right && b.right > column.left)
    .map((b) => [b.top - TOAST_GAP_PX - band, b.bottom + TOAST_GAP_PX] as const)
    .sort((a, b) => a[0] - b[0]);
  let top = TOAST_TOP_PX;
  for (const [from, to] of ruledOut) {
    if (from >= top) break;
    if (top < to) top = Math.ceil(to);
  }
  return top + band <= viewportHeight ? top : null;
}

/** The columns tried for toasts of this width, as distances from the viewport's right edge, best first. */
function columns(layout: Layout, viewportWidth: number, width: number): number[] {
  // The corner first, then beside each open pane, rightmost first.
  const rights = [TOAST_RIGHT_PX, ...[...layout.panes].sort((a, b) => b.left - a.left).map((p) => Math.ceil(viewportWidth - p.left) + TOAST_RIGHT_PX)];
  // Then just left of each box kept clear, nearest the corner first, and the window's left edge.
  const lefts = [...new Set(layout.keepClear.map((b) => Math.floor(b.left)))].sort((a, b) => b - a).slice(0, MAX_COLUMNS);
  rights.push(...lefts.map((left) => viewportWidth - left + TOAST_GAP_PX), viewportWidth - TOAST_RIGHT_PX - width);
  return [...new Set(rights)].filter((right) => right >= TOAST_RIGHT_PX && viewportWidth - right - width >= 0);
}

/**
 * Where the stack goes in a viewport of this size, for a stack `band` pixels
 * tall that holds toasts `tight` pixels tall now; null when no place is
 * clear, even for the toasts shown and at the narrowest width.
 */
export function toastPlace(layout: Layout, viewport: { width: number; height: number }, band = TOAST_BAND_PX, tight = band): ToastPlace | null {
  const full = toastWidth(viewport.width);
  const widths = [full, ...[300, TOAST_NARROWEST_PX].filter((w) => w < full)];
  // Beside the panes first; then over what of a pane holds no control.
  for (const boxes of [[...layout.keepClear, ...layout.panes], layout.keepClear]) {
    for (const width of widths) {
      // A narrower toast wraps its text: it grows taller.
      const grown = (h: number) => Math.ceil((h * full) / width);
      for (const reach of [...new Set([grown(band), grown(tight)])]) {
        for (const right of columns(layout, viewport.width, width)) {
          const column = { left: viewport.width - right - width, right: viewport.width - right };
          const top = firstClearTop(column, boxes, reach, viewport.height);
          if (top !== null) return { top, right, width };
        }
      }
    }
  }
  return null;
}

// What of the page the stack keeps clear of. Under an open dialog the page
// takes no press: then only the dialogs' heads (title and close button) and
// their controls count. Otherwise the conversation header with its tabs
// below it, a message row's action bar while it shows, and every control of
// the page. Hidden controls, and the parts of
// a control that its list has scrolled away, have no box.
const CONTROL = [
  "button",
  "a[href]",
  "input",
  "select",
  "textarea",
  "summary",
  '[contenteditable="true"]',
  '[role="button"]',
  '[role="menuitem"]',
  '[role="tab"]',
  '[role="radio"]',
  '[role="checkbox"]',
  '[role="switch"]',
  '[role="option"]',
].join(", ");
const DIALOGS = '[role="dialog"], [role="alertdialog"]';
const DIALOG_CONTROLS = CONTROL.split(", ")
  .flatMap((c) => [`[role="dialog"] ${c}`, `[role="alertdialog"] ${c}`])
  .join(", ");
const DIALOG_HEADS = '[data-slot="dialog-header"], [data-slot="alert-dialog-header"], .bv-ui-dialog-x';
const PAGE_HEADS = ".bv-conv-head, .bv-tabs, .bv-msg-actions";
/** Open menus, lists and popovers, whole: what lies between their items is theirs too. */
const POPUPS = '[role="menu"], [role="listbox"], [data-slot="popover-content"]';
const PANES = ".bv-pane";

/** The part of an element's box that shows: clipped by every ancestor that clips its overflow. */
function shownBox(el: Element, clips: Map<Element, boolean>): Box | null {
  const r = el.getBoundingClientRect();
  if (r.width === 0 && r.height === 0) return null;
  if (el.checkVisibility?.({ visibilityProperty: true }) === false) return null;
  const b = { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  const view = el.ownerDocument.defaultView;
  for (let p = el.parentElement; p && p !== el.ownerDocument.body; p = p.parentElement) {
    let clipping = clips.get(p);
    if (clipping === undefined) {
      const s = view?.getComputedStyle(p);
      clipping = !!s && (s.overflowX !== "visible" || s.overflowY !== "visible");
      clips.set(p, clipping);
    }
    if (!clipping) continue;
    const c = p.getBoundingClientRect();
    b.left = Math.max(b.left, c.left);
    b.right = Math.min(b.right, c.right);
    b.top = Math.max(b.top, c.top);
    b.bottom = Math.min(b.bottom, c.bottom);
    if (b.left >= b.right || b.top >= b.bottom) return null;
  }
  return b;
}

/** Reads what the stack keeps clear of in a document, as laid out now, with the controls that raised the toasts shown. */
export function readLayout(doc: Document, raisers: Iterable<Element> = []): Layout {
  const covered = doc.querySelector(DIALOGS) !== null;
  const selector = covered ? `${DIALOG_HEADS}, ${DIALOG_CONTROLS}, ${POPUPS}` : `${DIALOG_HEADS}, ${PAGE_HEADS}, ${CONTROL}, ${POPUPS}`;
  const clips = new Map<Element, boolean>();
  const keepClear: Box[] = [];
  for (const el of new Set([...doc.querySelectorAll(selector), ...raisers])) {
    if (!el.isConnected || el.closest("[data-sonner-toaster]")) continue;
    const box = shownBox(el, clips);
    if (box) keepClear.push(box);
  }
  const panes = covered ? [] : [...doc.querySelectorAll(PANES)].map((p) => shownBox(p, clips)).filter((b): b is Box => b !== null);
  return { keepClear, panes };
}

/** Whether any toast is on the page: only then does its place matter. */
export const toastsShown = (doc: Document): boolean => doc.querySelector("[data-sonner-toast]") !== null;

/** How far down the shown stack reaches: its front toast and the peeks behind it, at least the usual band. */
export function stackBand(doc: Document): number {
  return Math.max(TOAST_BAND_PX, stackHeight(doc));
}

/** How far down the toasts shown now reach: the front one and the peeks of up to two behind it. */
export function stackHeight(doc: Document): number {
  const toasts = [...doc.querySelectorAll("[data-sonner-toast]:not([data-removed='true'])")];
  const front = Math.max(0, ...toasts.map((t) => t.getBoundingClientRect().height));
  return Math.ceil(front) + 14 * Math.min(2, Math.max(0, toasts.length - 1));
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
