// The chat root's one notify seam: what it decided, with the sound by kind.

import type { ChatNotification } from "../core/notification";
import { notify } from "./notify";
import { chosenSound, soundFor, type SoundPreferences } from "./sounds";

/** Notifies with the sound the notification preferences give the kind; never fails. */
export function notifyChat(n: ChatNotification, prefs?: SoundPreferences | null): Promise<void> {
  const sound = n.kind ? soundFor(n.kind, prefs) : chosenSound(prefs?.sound);
  return notify(n.title, n.text, sound, n.link);
}
