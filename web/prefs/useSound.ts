import { useSyncExternalStore } from "react";
import { chosenSound, subscribeSound, type SoundName } from "./sounds";

/** The chosen sound for this preference, refreshed after every `setSound`. */
export function useSound(preference?: unknown): SoundName {
  return useSyncExternalStore(subscribeSound, () => chosenSound(preference));
}
