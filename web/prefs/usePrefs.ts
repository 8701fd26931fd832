import { useCallback } from "react";
import { useChat } from "../core/useChat";
import type { PrefSections, PrefsPatch } from "./preferences";

export interface PrefsAccess {
  /** The sections as the store holds them; null until the preferences are loaded. */
  p: Partial<PrefSections> | null;
  /** Saves a change through the one save path; nothing happens without preferences. */
  set: (patch: PrefsPatch) => void;
}

/** The preferences as a pane reads and changes them. */
export function usePrefs(): PrefsAccess {
  const { state, prefsSaver } = useChat();
  const set = useCallback((patch: PrefsPatch) => void prefsSaver.set(patch), [prefsSaver]);
  return { p: (state.prefs?.prefs as Partial<PrefSections> | undefined) ?? null, set };
}
