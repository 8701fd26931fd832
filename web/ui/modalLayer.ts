import { useEffect, useSyncExternalStore } from "react";

// How many modal dialogs are on screen: what lies under them is covered.
let open = 0;
const listeners = new Set<() => void>();

function change(by: number) {
  open += by;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Counts the calling dialog as on screen for as long as it is mounted. */
export function useModalMark(): void {
  useEffect(() => {
    change(1);
    return () => change(-1);
  }, []);
}

/** True while a modal dialog is on screen. */
export function useModalOpen(): boolean {
  return useSyncExternalStore(subscribe, () => open > 0, () => false);
}

/** Where a dialog or a toast draws: above the cover of an open dialog. */
export const ABOVE_COVER = '[role="dialog"], [role="alertdialog"], [data-sonner-toaster]';

// The toasts' own layer, once their host is on the page: a dialog that holds
// the focus lets it go there too, so that a toast's buttons stay in reach.
let toasts: HTMLElement | null = null;

/** The toast host hands in its element (null when it goes). */
export function setToastLayer(element: HTMLElement | null): void {
  toasts = element;
}

export const toastLayer = (): HTMLElement | null => (toasts?.isConnected ? toasts : null);
