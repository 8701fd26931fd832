import { useEffect, useState } from "react";
import { flushSync } from "react-dom";
import { holdClocks } from "./toastClock";
import {
  TOAST_RIGHT_PX,
  TOAST_TOP_PX,
  liveRaisers,
  notePress,
  onRaisersChange,
  readLayout,
  stackBand,
  stackHeight,
  toastPlace,
  toastWidth,
  toastsShown,
  type Box,
  type ToastPlace,
} from "./toastPlacement";

const KEYS_THAT_PRESS = new Set(["Enter", " "]);
const TOASTER = "[data-sonner-toaster]";
// Changes of these show, hide or move what the stack keeps clear of without
// adding or removing an element.
const SHOWING = ["hidden", "class", "open", "data-state", "data-open", "data-active"];

const samePlace = (a: ToastPlace | null | undefined, b: ToastPlace | null) =>
  a === b || (a != null && b !== null && a.top === b.top && a.right === b.right && a.width === b.width);

/**
 * Runs `read` with every finite animation and transition of the page (but
 * the toasts' own) at its end, then puts each back where it was: what is
 * moving into place is measured where it comes to rest, so that the stack
 * keeps clear of it from the first frame instead of once it has settled.
 */
function atRest<T>(page: Document, read: () => T): T {
  const moving = (page.getAnimations?.() ?? []).filter((a) => {
    const target = (a.effect as KeyframeEffect | null)?.target;
    const end = a.effect?.getComputedTiming().endTime;
    return a.playState === "running" && typeof end === "number" && Number.isFinite(end) && !(target instanceof Element && target.closest(TOASTER));
  });
  const was = moving.map((a) => a.currentTime);
  for (const a of moving) a.currentTime = Number(a.effect!.getComputedTiming().endTime) - 1;
  try {
    return read();
  } finally {
    moving.forEach((a, i) => (a.currentTime = was[i]));
  }
}

/**
 * The place of the toast stack, kept clear of what a person can reach (see
 * readLayout), of the action bar of the row the pointer or the focus last
 * reached and of the controls that raised the toasts shown; null while no
 * place is clear, when the stack waits, its time held. Measured while
 * toasts show, at once whenever anything comes, goes, shows or hides, the
 * window resizes, or the pointer or the focus reaches another message row,
 * and put in place before the next frame is drawn; presses are noted so
 * that a toast knows the control that raised it. The bar of the row last
 * reached stays kept clear of while the pointer moves on to the toasts (the
 * bar hides as its row loses the pointer): a stack that moved off the bar
 * would otherwise move back under the pointer, which would bring the bar
 * back.
 */
export function useToastPlace(): ToastPlace | null {
  const [place, setPlace] = useState<ToastPlace | null>(() => ({ top: TOAST_TOP_PX, right: TOAST_RIGHT_PX, width: toastWidth(window.innerWidth) }));
  useEffect(() => {
    // The page and window this effect watches, held here: a frame asked for
    // just before the page goes away may still run after it.
    const page = document;
    const view = window;
    let live = true;
    let frame = 0;
    // The place last put on the page; undefined until the first measure.
    let current: ToastPlace | null | undefined;
    // The message row the pointer or the focus last reached, and where its bar was last seen.
    let row: Element | null = null;
    let bar: Box | null = null;
    const measure = () => {
      if (!live || !toastsShown(page)) return;
      const next = atRest(page, () => {
        const shown = row?.isConnected ? row.querySelector(".bv-msg-actions")?.getBoundingClientRect() : null;
        if (!row?.isConnected) bar = null;
        else if (shown && shown.width > 0 && shown.height > 0) bar = { left: shown.left, right: shown.right, top: shown.top, bottom: shown.bottom };
        const layout = readLayout(page, liveRaisers());
        const kept = bar ? { ...layout, keepClear: [...layout.keepClear, bar] } : layout;
        return toastPlace(kept, { width: view.innerWidth, height: view.innerHeight }, stackBand(page), stackHeight(page));
      });
      holdClocks("waiting", next === null);
      if (samePlace(current, next)) return;
      current = next;
      // Drawn in the frame that shows what it keeps clear of.
      flushSync(() => setPlace(next));
    };
    const inFrame = () => {
      if (live && !frame)
        frame = view.requestAnimationFrame(() => {
          frame = 0;
          measure();
        });
    };
    // As soon as what happens now is done (a render that moved the focus
    // included), and once more before the frame is drawn, by when hovering
    // has settled.
    let queued = false;
    const now = () => {
      if (!queued) {
        queued = true;
        queueMicrotask(() => {
          queued = false;
          measure();
        });
      }
      inFrame();
    };
    const onPointer = (e: Event) => notePress(e.target);
    // The row under the pointer or holding the focus shows its action bar;
    // the toasts themselves reach no row.
    const onReach = (e: Event) => {
      const target = e.target instanceof Element ? e.target : null;
      if (!target || target.closest(TOASTER)) return;
      const reached = target.closest(".bv-msg");
      if (reached !== row) {
        row = reached;
        bar = null;
        now();
      }
    };
    const onKey = (e: KeyboardEvent) => {
      if (KEYS_THAT_PRESS.has(e.key)) notePress(e.target);
    };
    const watcher = new MutationObserver((records) => {
      if (records.some((r) => !(r.target instanceof Element && r.target.closest(TOASTER)) || r.addedNodes.length > 0)) now();
    });
    watcher.observe(page.body, { childList: true, subtree: true, attributes: true, attributeFilter: SHOWING });
    const stopRaisers = onRaisersChange(now);
    view.addEventListener("resize", now);
    page.addEventListener("animationend", now, true);
    page.addEventListener("transitionend", inFrame, true);
    page.addEventListener("pointerdown", onPointer, true);
    page.addEventListener("keydown", onKey, true);
    page.addEventListener("pointerover", onReach, true);
    page.addEventListener("focusin", onReach, true);
    now();
    return () => {
      live = false;
      holdClocks("waiting", false);
      watcher.disconnect();
      stopRaisers();
      view.removeEventListener("resize", now);
      page.removeEventListener("animationend", now, true);
      page.removeEventListener("transitionend", inFrame, true);
      page.removeEventListener("pointerdown", onPointer, true);
      page.removeEventListener("keydown", onKey, true);
      page.removeEventListener("pointerover", onReach, true);
      page.removeEventListener("focusin", onReach, true);
      if (frame) view.cancelAnimationFrame(frame);
    };
  }, []);
  return place;
}
