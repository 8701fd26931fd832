import type { CSSProperties, MouseEvent, ReactNode } from "react";
import { Toaster, toast as sonner } from "sonner";
import { MascotView } from "./brand/MascotView";
import type { Mood } from "./brand/moods";
import { setToastLayer } from "./modalLayer";
import { useGround } from "./theme";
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

export type ToastOptions = {
  description?: ReactNode;
  action?: { label: ReactNode; onClick: (event: MouseEvent<HTMLButtonElement>) => void };
  duration?: number;
  /** Reusing an id replaces that toast (e.g. a loading toast turning into success). */
  id?: ToastId;
};

function show(kind: ToastKind, message: ReactNode, options: ToastOptions = {}): ToastId {
  const { type, mood } = TOAST_KINDS[kind];
  const { description, action, duration, id } = options;
  const raiser = lastPressed();
  const shown = sonner[type](message, {
    description,
    action,
    duration,
    id,
    className: "bv-toast",
    icon: <MascotView mood={mood} className="bv-toast-mascot" />,
    onDismiss: (t) => toastGone(t.id),
    onAutoClose: (t) => toastGone(t.id),
  });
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
    sonner.dismiss(id);
  },
};

/**
 * The toast host: top right, a close button on every toast, in the current
 * ground; moved where it covers no control the user reaches for next.
 */
export function ToastHost() {
  const [ground] = useGround();
  const { top, right } = useToastPlace();
  return (
    <Toaster
      ref={setToastLayer}
      position="top-right"
      closeButton
      theme={ground}
      offset={{ top, right }}
      className="bv-toaster"
      style={{ "--width": "min(348px, calc(100vw - 24px))" } as CSSProperties}
      toastOptions={{ className: "bv-toast" }}
    />
  );
}
