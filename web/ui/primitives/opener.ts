// Where the focus goes back to when a dialog closes: the control that opened
// it. A menu's item goes with its menu, so for an item the control is the
// one that opened the menu; and a menu that leaves the page as its item
// opens a dialog leaves that control behind for the dialog to find.

/**
 * The control a dialog gives the focus back to: what had the focus as it
 * opened; for an item of a menu, the control that opened the menu (through
 * every level of sub-menus).
 */
export function openerOf(focused: Element | null): HTMLElement | null {
  let el = focused;
  for (let depth = 0; el instanceof HTMLElement && depth < 8; depth++) {
    const menu = el.closest('[role="menu"]');
    if (!menu) return el === el.ownerDocument.body ? null : el;
    const trigger = menu.getAttribute("aria-labelledby");
    el = trigger ? el.ownerDocument.getElementById(trigger) : null;
  }
  return null;
}

// The opener of a menu that has just left the page with the focus in it,
// for as long as the change that removed it lasts.
let left: HTMLElement | null = null;

/** A menu's element comes (the element) or goes (null); `was` is the element it had. */
export function noteMenuLeaving(was: Element | null): void {
  const focused = was?.ownerDocument.activeElement ?? null;
  if (!was || !focused || !was.contains(focused)) return;
  left = openerOf(focused);
  queueMicrotask(() => (left = null));
}

/** The control that opened a menu which left the page with the focus just now, while it is on the page. */
export const leftMenuOpener = (): HTMLElement | null => (left?.isConnected ? left : null);
