// What the session hands the page to show the user about a new message, a
// due reminder or a reaction. The wording (names, times, emoji labels) is
// written above the session, which only decides when to say it.

import type { ChatState } from "./chatState";
import type { Message } from "./records";

/** The kind of conversation a message arrived in, as the sounds tell them apart. */
export type SoundKind = "channels" | "dms" | "groups" | "mentions" | "threads";

/** One desktop notification as the chat root decides it. */
export interface ChatNotification {
  title: string;
  text: string;
  /** The conversation's kind for its sound; null takes the chosen sound (reminders, reactions). */
  kind: SoundKind | null;
  /** The message link a click opens. */
  link: string | null;
}

export interface ReactedFrame {
  messageId: string;
  actorId?: unknown;
  actorName?: unknown;
  emoji?: unknown;
  preview?: unknown;
}

export type NoticeState = Pick<ChatState, "me" | "workspace" | "people" | "channels" | "prefs">;

/** A notification and the toast's text. */
export type NoticeAndToast = { notice: ChatNotification; toast: string };

/** Writes what the session tells the user. */
export interface ChatNotices {
  message(m: Message, state: NoticeState): ChatNotification;
  reminder(m: Message, state: NoticeState): NoticeAndToast;
  reacted(frame: ReactedFrame, state: NoticeState): NoticeAndToast;
}
