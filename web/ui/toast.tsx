import { useEffect, useRef, type CSSProperties, type MouseEvent, type ReactNode } from "react";
import { Toaster, toast as sonner } from "sonner";
import { MascotView } from "./brand/MascotView";
import type { Mood } from "./brand/moods";
import { setToastLayer } from "./modalLayer";
import { useGround } from "./theme";
import { holdClocks, startClock, stopAllClocks, stopClock } from "./toastClock";
import { lastPressed, raisedBy, toastGone } from "./toastPlacement";
import { useToastPlace } from "./useToastPlace";

export type ToastKind = "success" | "error" | "mail" | "saved" | "heavy" | "refused" | "loading";
export type ToastType = "success" | "error" | "loading";

/** Each kind's toast type and the mascot mood shown in its icon place. */
export const TOAST_KINDS: Record<ToastKind, { type: ToastType; mood: Mood }> = {
  success: { type: "success", mood: "win" },
  error: { type: "error", mood: "oops" },
  mail: { type: "success", mood: "mail" },
  saved: { type: "success", mood: "saved" },
  heavy: { type: "error", mood: "heavy" },
  refused: { type: "error", mood: "lock" },
  loading: { type: "loading", mood: "sprint" },
};

export type ToastId = string | number;

/** How long a toast shows when its caller does not say. */
export const TOAST_MS = 4000;

export type ToastOptions = {
  description?: ReactNode;
  action?: { label: ReactNode; onClick: (event: MouseEvent<HTMLButtonElement>) => void };
  duration?: number;
  /** Reusing an id replaces that toast (e.g. a loading toast turning into success). */
  id?: ToastId;
};

/**
 * The id of a toast: the caller's, else one made of its kind and text, so
 * that the same words raised again replace the toast on screen and start
 * its time afresh instead of stacking another copy.
 */
export function toastIdOf(kind: ToastKind, message: ReactNode, id?: ToastId): ToastId | undefined {
  if (id !== undefined) return id;
  return typeof message === "string" ? `${kind}:${message}` : undefined;
}

const gone = (id: ToastId) => {
  stopClock(id);
  toastGone(id);
};

function show(kind: ToastKind, message: ReactNode, options: ToastOptions = {}): ToastId {
  const { type, mood } = TOAST_KINDS[kind];
  const { description, action, duration } = options;
  const raiser = lastPressed();
  const shown = sonner[type](message, {
    description,
    action,
    // The time a toast shows is counted here, held while it cannot be read.
    duration: Infinity,
    id: toastIdOf(kind, message, options.id),
    className: "bv-toast",
    icon: <MascotView mood={mood} className="bv-toast-mascot" />,
    onDismiss: (t) => gone(t.id),
  });
  if (type === "loading") stopClock(shown);
  else startClock(shown, duration ?? TOAST_MS, () => sonner.dismiss(shown));
  // The control just pressed stays uncovered while this toast shows.
  raisedBy(shown, raiser);
  return shown;
}

type Raise = (message: ReactNode, options?: ToastOptions) => ToastId;

/** The only way the client raises toasts. */
export const toast: Record<ToastKind, Raise> & { dismiss: (id?: ToastId) => void } = {
  success: (message, options) => show("success", message, options),
  error: (message, options) => show("error", message, options),
  mail: (message, options) => show("mail", message, options),
  saved: (message, options) => show("saved", message, options),
  heavy: (message, options) => show("heavy", message, options),
  refused: (message, options) => show("refused", message, options),
  loading: (message, options) => show("loading", message, options),
  dismiss: (id) => {
    if (id === undefined) stopAllClocks();
    else stopClock(id);
    sonner.dismiss(id);
  },
};

/** Whether a node is in the toasts. */
const inToasts = (node: EventTarget | null) => node instanceof Element && node.closest("[data-sonner-toaster]") !== null;

/** Holds the toasts' time while the pointer or the focus is on them, or the window is not shown. */
function useReadingHolds(): void {
  useEffect(() => {
    const page = document;
    const onOver = (e: PointerEvent) => holdClocks("pointer", inToasts(e.target));
    const onLeave = () => holdClocks("pointer", false);
    const onFocus = () => holdClocks("focus", inToasts(page.activeElement));
    const onShown = () => holdClocks("hidden", page.visibilityState === "hidden");
    page.addEventListener("pointerover", onOver, true);
    page.documentElement.addEventListener("pointerleave", onLeave);
    page.addEventListener("focusin", onFocus, true);
    page.addEventListener("focusout", onFocus, true);
    page.addEventListener("visibilitychange", onShown);
    onShown();
    return () => {
      page.removeEventListener("pointerover", onOver, true);
      page.documentElement.removeEventListener("pointerleave", onLeave);
      page.removeEventListener("focusin", onFocus, true);
      page.removeEventListener("focusout", onFocus, true);
      page.removeEventListener("visibilitychange", onShown);
      for (const hold of ["pointer", "focus", "hidden"] as const) holdClocks(hold, false);
    };
  }, []);
}

/**
 * Escape pressed in the toasts (reached with Alt+T) leaves them for where
 * the user was, and does nothing else: an open dialog under them stays.
 */
function useEscapeFromToasts(): void {
  useEffect(() => {
    const page = document;
    const view = window;
    // The last control the focus was on outside the toasts.
    let outside: HTMLElement | null = null;
    const onFocus = (e: FocusEvent) => {
      if (e.target instanceof HTMLElement && e.target !== page.body && !inToasts(e.target)) outside = e.target;
    };
    // Before any listener of the page's own: a dialog hears Escape on the document.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || !inToasts(e.target)) return;
      e.stopPropagation();
      e.preventDefault();
      if (outside?.isConnected) outside.focus({ preventScroll: true });
      else (page.activeElement as HTMLElement | null)?.blur();
    };
    page.addEventListener("focusin", onFocus, true);
    view.addEventListener("keydown", onKey, true);
    return () => {
      page.removeEventListener("focusin", onFocus, true);
      view.removeEventListener("keydown", onKey, true);
    };
  }, []);
}

/**
 * The toast host: top right, a close button on every toast, in the current
 * ground; moved where it covers no control the user can reach, and hidden,
 * its time held, while no such place is free.
 */
export function ToastHost() {
  const [ground] = useGround();
  const place = useToastPlace();
  const last = useRef(place);
  if (place) last.current = place;
  const { top, right, width } = place ?? last.current!;
  useReadingHolds();
  useEscapeFromToasts();
  return (
    <Toaster
      ref={setToastLayer}
      position="top-right"
      closeButton
      theme={ground}
      offset={{ top, right }}
      className="bv-toaster"
      style={{ "--width": `${width}px`, visibility: place ? undefined : "hidden" } as CSSProperties}
      toastOptions={{ className: "bv-toast" }}
    />
  );
}
