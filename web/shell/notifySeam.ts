// Where the chat's notifications leave the page. Until the notifications
// module lands this shows nothing; then this file becomes the one line
// `export { notifyChat } from "../prefs/notifyChat";`.

import type { ChatNotification } from "../core/chatNotices";

/** The notification preferences that choose the sound. */
export type SoundPreferences = { sound?: unknown; sounds?: Record<string, unknown> | null };

export function notifyChat(_notice: ChatNotification, _prefs?: SoundPreferences | null): Promise<void> {
  return Promise.resolve();
}
