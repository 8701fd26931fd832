import { useEffect, useState } from "react";
import { ABOVE_COVER, useModalOpen } from "../modalLayer";

/**
 * Whether anybody can see a scene's canvas: on screen, in a shown page, and
 * not under an open modal dialog. Each playing scene redraws every frame,
 * which a slow machine pays for in every frame of the whole page.
 */
export function useSceneSeen(canvas: HTMLCanvasElement | null): boolean {
  const [onScreen, setOnScreen] = useState(true);
  const [pageShown, setPageShown] = useState(() => typeof document === "undefined" || document.visibilityState !== "hidden");
  const modal = useModalOpen();

  useEffect(() => {
    if (!canvas || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver((entries) => {
      const last = entries[entries.length - 1];
      if (last) setOnScreen(last.isIntersecting);
    });
    observer.observe(canvas);
    return () => observer.disconnect();
  }, [canvas]);

  useEffect(() => {
    const follow = () => setPageShown(document.visibilityState !== "hidden");
    document.addEventListener("visibilitychange", follow);
    return () => document.removeEventListener("visibilitychange", follow);
  }, []);

  const covered = modal && canvas !== null && canvas.closest(ABOVE_COVER) === null;
  return onScreen && pageShown && !covered;
}
