import { useCallback } from "react";
import { formatTime } from "../../conversation/markup/formats";
import type { PauseChange } from "../../core/apiClient";
import type { Preferences } from "../../core/records";
import { useChat } from "../../core/useChat";
import { toast } from "../../ui/toast";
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

const FAILED = "Could not change it.";

/** The pause, focus and away calls of the bell and account menus, through the one save path, then the toast. */
export function useQuietCalls() {
  const { prefsSaver: saver } = useChat();
  const run = useCallback(async (change: Promise<boolean>, done: string) => {
    if (await change) toast.success(done);
  }, []);
  return {
    pause: (minutes: number) => run(saver.pause({ minutes }, FAILED), "Notifications paused"),
    pauseUntilTomorrow: () => run(saver.pause({ until: tomorrowAtNine() } as PauseChange, FAILED), "Paused until tomorrow"),
    resume: () => run(saver.pause({}, FAILED), "Notifications resumed"),
    focus: (minutes: number) => run(saver.focus(minutes, FAILED), "Focusing"),
    endFocus: () => run(saver.focus(null, FAILED), "Focus ended"),
    setAway: (away: boolean) => run(saver.set({ status: { away } }, FAILED), away ? "You're set as away" : "You're active"),
  };
}
