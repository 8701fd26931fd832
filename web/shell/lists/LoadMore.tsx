import { useEffect, useRef } from "react";
import { Spinner } from "./Spinner";
import "./lists.css";

export type LoadMoreProps = {
  /** Asks for the next page; an answer of false (the page failed) pauses the asking. */
  onMore: () => unknown;
  loading: boolean;
  label?: string;
};

/** How near the visible area the element must come to ask. */
export const NEAR_PX = 200;

/** The nearest ancestor that scrolls vertically, or null for the window. */
export function scrollingAncestor(el: Element): Element | null {
  for (let node = el.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return null;
}

/** Whether the element lies within NEAR_PX of the root's visible area (the window's without a root). */
export function nearView(el: Element, root: Element | null): boolean {
  const box = el.getBoundingClientRect();
  const area = root ? root.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
  return box.top < area.bottom + NEAR_PX && box.bottom > area.top - NEAR_PX;
}

/**
 * The end of a list that loads more when it comes near the view, and keeps
 * loading while it stays near (a short list fills the view). After a failed
 * page it waits until it comes into view again or a new load starts.
 */
export function LoadMore({ onMore, loading, label = "Loading more" }: LoadMoreProps) {
  const element = useRef<HTMLDivElement>(null);
  const onMoreRef = useRef(onMore);
  onMoreRef.current = onMore;
  const loadingRef = useRef(loading);
  loadingRef.current = loading;
  // One ask of ours in flight; a failure pauses until the element re-enters the view.
  // A load that ended while our ask was unanswered is checked once the answer is in.
  const flags = useRef({ asking: false, paused: false, inView: false, mounted: true, checkAfter: false });

  const ask = useRef(() => {});
  ask.current = () => {
    const f = flags.current;
    if (f.asking || f.paused || !f.mounted) return;
    f.asking = true;
    Promise.resolve()
      .then(() => onMoreRef.current())
      .then(
        (answer) => {
          f.asking = false;
          const check = f.checkAfter;
          f.checkAfter = false;
          if (answer === false) f.paused = true;
          else if (check) checkNear();
        },
        () => {
          f.asking = false;
          f.checkAfter = false;
          f.paused = true;
        },
      );
  };

  const checkNear = () => {
    const el = element.current;
    if (!el || loadingRef.current || !flags.current.mounted) return;
    if (nearView(el, scrollingAncestor(el))) ask.current();
  };

  useEffect(() => {
    const f = flags.current;
    f.mounted = true;
    const el = element.current;
    let observer: IntersectionObserver | null = null;
    if (el && typeof IntersectionObserver === "function") {
      const root = scrollingAncestor(el);
      observer = new IntersectionObserver(
        (entries) => {
          const entering = entries.some((e) => e.isIntersecting);
          if (entering && !f.inView) {
            // Coming into view again is the sign to try once more after a failure.
            f.paused = false;
            f.inView = true;
            ask.current();
          } else if (!entering) {
            f.inView = false;
          }
        },
        { root, rootMargin: `${NEAR_PX}px` },
      );
      observer.observe(el);
    }
    return () => {
      f.mounted = false;
      observer?.disconnect();
    };
  }, []);

  // First shown while idle, and each time loading ends: fill the view.
  const wasLoading = useRef<boolean | null>(null);
  useEffect(() => {
    const before = wasLoading.current;
    wasLoading.current = loading;
    const f = flags.current;
    // A load that is not ours (the query changed) lifts a pause.
    if (loading && !f.asking) f.paused = false;
    if (!loading && (before === null || before)) {
      if (f.asking) f.checkAfter = true;
      else checkNear();
    }
  }, [loading]);

  return (
    <div ref={element} className="bv-load-more" aria-live="polite" data-busy={loading ? "" : undefined}>
      {loading && (
        <>
          <Spinner />
          {label && <span className="bv-load-more-label">{label}</span>}
        </>
      )}
    </div>
  );
}
