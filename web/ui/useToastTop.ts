import { useEffect, useState } from "react";
import { TOAST_TOP_PX, openSurfaces, toastTop } from "./toastPlacement";

/**
 * The top of the toast stack, kept below the head of an open dialog or side
 * pane that reaches into the toasts' corner. Measured again when surfaces
 * come or go, settle after their opening motion, or the window resizes.
 */
export function useToastTop(): number {
  const [top, setTop] = useState(TOAST_TOP_PX);
  useEffect(() => {
    // The page and window this effect watches, held here: a frame asked for
    // just before the page goes away may still run after it.
    const page = document;
    const view = window;
    let live = true;
    let frame = 0;
    const measure = () => {
      frame = 0;
      if (live) setTop(toastTop(openSurfaces(page), view.innerWidth));
    };
    const soon = () => {
      if (live && !frame) frame = view.requestAnimationFrame(measure);
    };
    const watcher = new MutationObserver(soon);
    watcher.observe(page.body, { childList: true, subtree: true });
    view.addEventListener("resize", soon);
    page.addEventListener("animationend", soon, true);
    soon();
    return () => {
      live = false;
      watcher.disconnect();
      view.removeEventListener("resize", soon);
      page.removeEventListener("animationend", soon, true);
      if (frame) view.cancelAnimationFrame(frame);
    };
  }, []);
  return top;
}
