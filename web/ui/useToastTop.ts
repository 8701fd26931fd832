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
    let frame = 0;
    const measure = () => {
      frame = 0;
      setTop(toastTop(openSurfaces(document), window.innerWidth));
    };
    const soon = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    const watcher = new MutationObserver(soon);
    watcher.observe(document.body, { childList: true, subtree: true });
    window.addEventListener("resize", soon);
    document.addEventListener("animationend", soon, true);
    soon();
    return () => {
      watcher.disconnect();
      window.removeEventListener("resize", soon);
      document.removeEventListener("animationend", soon, true);
      if (frame) cancelAnimationFrame(frame);
    };
  }, []);
  return top;
}
