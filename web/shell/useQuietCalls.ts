import { useCallback } from "react";
import { formatTime } from "../conversation/markup/formats";
import type { PauseChange } from "../core/apiClient";
import type { Preferences } from "../core/records";
import { useChat } from "../core/useChat";
import { toast } from "../ui/toast";
import { failureMessage } from "./openDm";
import { isAhead, tomorrowAtNine } from "./quietChoices";

export interface QuietState {
  /** The end of a pause that lies ahead, or null. */
  pausedUntil: string | null;
  focusUntil: string | null;
  away: boolean;
}

export function quietState(prefs: Preferences | null, now = Date.now()): QuietState {
  const status = prefs?.prefs?.status;
  return {
    pausedUntil: isAhead(prefs?.pausedUntil, now) ? (prefs!.pausedUntil as string) : null,
    focusUntil: isAhead(prefs?.focusUntil, now) ? (prefs!.focusUntil as string) : null,
    away: typeof status === "object" && status !== null && (status as { away?: unknown }).away === true,
  };
}

export function untilText(time: string): string {
  return `until ${formatTime(time)}`;
}

/** The pause, focus and away calls of the bell and account menus: the answer goes into the store, then the toast. */
export function useQuietCalls() {
  const { api, dispatch } = useChat();
  const run = useCallback(
    async (call: () => Promise<Preferences>, done: string) => {
      try {
        const prefs = await call();
        dispatch({ type: "prefs", prefs });
        toast.success(done);
      } catch (failure) {
        toast.error(failureMessage(failure, "Could not change it."));
      }
    },
    [dispatch],
  );
  return {
    pause: (minutes: number) => run(() => api.pause({ minutes }), "Notifications paused"),
    pauseUntilTomorrow: () => run(() => api.pause({ until: tomorrowAtNine() } as PauseChange), "Paused until tomorrow"),
    resume: () => run(() => api.pause({}), "Notifications resumed"),
    focus: (minutes: number) => run(() => api.focus(minutes), "Focusing"),
    endFocus: () => run(() => api.focus(null), "Focus ended"),
    setAway: (away: boolean) =>
      run(() => api.updatePreferences({ status: { away } }), away ? "You're set as away" : "You're active"),
  };
}
