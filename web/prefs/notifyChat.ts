// The chat root's one notify seam: what it decided, with the sound by kind.

import { notify } from "./notify";
import { chosenSound, soundFor, type SoundKind, type SoundPreferences } from "./sounds";

export type ChatNotification = {
  title: string;
  text: string;
  /** The conversation's kind for its sound; null for the chosen sound (reminders, reactions). */
  kind: SoundKind | null;
  /** The message link that a click opens. */
  link: string | null;
};

/** Notifies with the sound the notification preferences give the kind; never fails. */
export function notifyChat(n: ChatNotification, prefs?: SoundPreferences | null): Promise<void> {
  const sound = n.kind ? soundFor(n.kind, prefs) : chosenSound(prefs?.sound);
  return notify(n.title, n.text, sound, n.link);
}
