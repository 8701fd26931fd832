// Where the toast stack starts. Toasts stay above everything, so what a
// dialog's own action reports can be read and a toast's action pressed while
// the dialog is open; but an open dialog or side pane that reaches into the
// toasts' corner keeps its head (title, close button, header actions) clear:
// the stack then starts just below that head.

/** Toasts start below the screens' top bars (52 px in the chat), never over their buttons. */
export const TOAST_TOP_PX = 60;
export const TOAST_RIGHT_PX = 12;
export const TOAST_WIDTH_PX = 348;
/** Room between a surface's head and the first toast. */
export const TOAST_HEAD_GAP_PX = 8;
/** How far down a stack of toasts reaches from its top: a toast with the peeks of two behind it. */
export const TOAST_BAND_PX = 110;

/** A surface open over the screen: its sides and the top and bottom of its head. */
export type Surface = { left: number; right: number; headTop: number; headBottom: number };

export const toastWidth = (viewportWidth: number) => Math.min(TOAST_WIDTH_PX, viewportWidth - 2 * TOAST_RIGHT_PX);

/** The top of the toast stack for the surfaces open in a viewport this wide. */
export function toastTop(surfaces: readonly Surface[], viewportWidth: number): number {
  const columnRight = viewportWidth - TOAST_RIGHT_PX;
  const columnLeft = columnRight - toastWidth(viewportWidth);
  let top = TOAST_TOP_PX;
  for (const s of surfaces) {
    const across = s.left < columnRight && s.right > columnLeft;
    // A head lower than the stack reaches is not covered; moving toasts down to it would cover the surface's body instead.
    const reached = s.headTop < TOAST_TOP_PX + TOAST_BAND_PX && s.headBottom > TOAST_TOP_PX;
    if (across && reached) top = Math.max(top, Math.ceil(s.headBottom) + TOAST_HEAD_GAP_PX);
  }
  return top;
}

/** Open dialogs and side panes, and the parts of each that make its head. */
const SURFACES = [
  { surface: '[data-slot="dialog-content"], [data-slot="alert-dialog-content"]', head: '[data-slot="dialog-header"], [data-slot="alert-dialog-header"], .bv-ui-dialog-x' },
  { surface: ".bv-pane", head: ".bv-pane-head" },
];

/** Reads the open surfaces of a document with their heads, as laid out now. */
export function openSurfaces(doc: Document): Surface[] {
  const out: Surface[] = [];
  for (const { surface, head } of SURFACES)
    for (const el of doc.querySelectorAll(surface)) {
      const box = el.getBoundingClientRect();
      const heads = [...el.querySelectorAll(head)].filter((h) => h.closest(surface) === el).map((h) => h.getBoundingClientRect());
      if (heads.length === 0 || box.width === 0) continue;
      out.push({
        left: box.left,
        right: box.right,
        headTop: Math.min(...heads.map((h) => h.top)),
        headBottom: Math.max(...heads.map((h) => h.bottom)),
      });
    }
  return out;
}
