import { useEffect, useState } from "react";
import {
  TOAST_RIGHT_PX,
  TOAST_TOP_PX,
  liveRaisers,
  notePress,
  onRaisersChange,
  readLayout,
  stackBand,
  toastPlace,
  type Box,
  type ToastPlace,
} from "./toastPlacement";

const KEYS_THAT_PRESS = new Set(["Enter", " "]);

/**
 * The place of the toast stack, kept clear of the conversation header, an
 * open side pane, the head and controls of an open dialog, the action bar
 * of the row the pointer or the focus last reached and the controls that
 * raised the toasts shown. Measured again when anything comes or goes,
 * settles after its opening motion, the window resizes, or the pointer or
 * the focus reaches another message row; presses are noted so that a toast
 * knows the control that raised it. The bar of the row last reached stays
 * kept clear of while the pointer moves on to the toasts (the bar hides as
 * its row loses the pointer): a stack that moved off the bar would
 * otherwise move back under the pointer, which would bring the bar back.
 */
export function useToastPlace(): ToastPlace {
  const [place, setPlace] = useState<ToastPlace>({ top: TOAST_TOP_PX, right: TOAST_RIGHT_PX });
  useEffect(() => {
    // The page and window this effect watches, held here: a frame asked for
    // just before the page goes away may still run after it.
    const page = document;
    const view = window;
    let live = true;
    let frame = 0;
    // The message row the pointer or the focus last reached, and where its bar was last seen.
    let row: Element | null = null;
    let bar: Box | null = null;
    const measure = () => {
      frame = 0;
      if (!live) return;
      const shown = row?.isConnected ? row.querySelector(".bv-msg-actions")?.getBoundingClientRect() : null;
      if (!row?.isConnected) bar = null;
      else if (shown && shown.width > 0 && shown.height > 0) bar = { left: shown.left, right: shown.right, top: shown.top, bottom: shown.bottom };
      const layout = readLayout(page, liveRaisers());
      const kept = bar ? { ...layout, keepClear: [...layout.keepClear, bar] } : layout;
      const next = toastPlace(kept, { width: view.innerWidth, height: view.innerHeight }, stackBand(page));
      setPlace((was) => (was.top === next.top && was.right === next.right ? was : next));
    };
    const soon = () => {
      if (live && !frame) frame = view.requestAnimationFrame(measure);
    };
    const onPointer = (e: Event) => notePress(e.target);
    // The row under the pointer or holding the focus shows its action bar;
    // the toasts themselves reach no row.
    const onReach = (e: Event) => {
      const target = e.target instanceof Element ? e.target : null;
      if (!target || target.closest("[data-sonner-toaster]")) return;
      const reached = target.closest(".bv-msg");
      if (reached !== row) {
        row = reached;
        bar = null;
        soon();
      }
    };
    const onKey = (e: KeyboardEvent) => {
      if (KEYS_THAT_PRESS.has(e.key)) notePress(e.target);
    };
    const watcher = new MutationObserver(soon);
    watcher.observe(page.body, { childList: true, subtree: true });
    const stopRaisers = onRaisersChange(soon);
    view.addEventListener("resize", soon);
    page.addEventListener("animationend", soon, true);
    page.addEventListener("pointerdown", onPointer, true);
    page.addEventListener("keydown", onKey, true);
    page.addEventListener("pointerover", onReach, true);
    page.addEventListener("focusin", onReach, true);
    soon();
    return () => {
      live = false;
      watcher.disconnect();
      stopRaisers();
      view.removeEventListener("resize", soon);
      page.removeEventListener("animationend", soon, true);
      page.removeEventListener("pointerdown", onPointer, true);
      page.removeEventListener("keydown", onKey, true);
      page.removeEventListener("pointerover", onReach, true);
      page.removeEventListener("focusin", onReach, true);
      if (frame) view.cancelAnimationFrame(frame);
    };
  }, []);
  return place;
}
