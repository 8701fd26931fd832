import { useEffect, useState } from "react";
import { TOAST_RIGHT_PX, TOAST_TOP_PX, liveRaisers, notePress, onRaisersChange, readLayout, stackBand, toastPlace, type ToastPlace } from "./toastPlacement";

const KEYS_THAT_PRESS = new Set(["Enter", " "]);

/**
 * The place of the toast stack, kept clear of the conversation header, an
 * open side pane, the head of an open dialog and the controls that raised
 * the toasts shown. Measured again when anything comes or goes, settles
 * after its opening motion, or the window resizes; presses are noted so that
 * a toast knows the control that raised it.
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
    const measure = () => {
      frame = 0;
      if (!live) return;
      const next = toastPlace(readLayout(page, liveRaisers()), { width: view.innerWidth, height: view.innerHeight }, stackBand(page));
      setPlace((was) => (was.top === next.top && was.right === next.right ? was : next));
    };
    const soon = () => {
      if (live && !frame) frame = view.requestAnimationFrame(measure);
    };
    const onPointer = (e: Event) => notePress(e.target);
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
    soon();
    return () => {
      live = false;
      watcher.disconnect();
      stopRaisers();
      view.removeEventListener("resize", soon);
      page.removeEventListener("animationend", soon, true);
      page.removeEventListener("pointerdown", onPointer, true);
      page.removeEventListener("keydown", onKey, true);
      if (frame) view.cancelAnimationFrame(frame);
    };
  }, []);
  return place;
}
