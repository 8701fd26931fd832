// What the chat root tells the user about a message, a reminder or a
// reaction: the notification (title, text, sound kind, link) and the toast.

import { reactionLabel } from "../../conversation/markup/EmojiView";
import { conversationName, dayLabel, formatTime } from "../../conversation/markup/formats";
import { mentionsUser, plainMessageText } from "../../conversation/markup/mentions";
import { parentOf } from "../../core/chatReducer";
import { clipCodePoints, clipGraphemes } from "../../core/clipGraphemes";
import { own } from "../../core/idMap";
import { messageLink } from "../../core/messageLink";
import type { ChatNotices, ChatNotification, NoticeAndToast, NoticeState, ReactedFrame, SoundKind } from "../../core/notification";
import type { CallPayload, Channel, Message } from "../../core/records";
import { isObject } from "../../core/recordChecks";
import { prefFlag } from "../../prefs/preferences";

export const REMINDER_CHARS = 140;
export const REACTED_QUOTE_GRAPHEMES = 80;

function nameOfSender(m: Message): string {
  const name = isObject(m.sender) ? m.sender.name : undefined;
  return typeof name === "string" ? name : "";
}

/** The kind of sound a new message makes. */
export function soundKind(m: Message, c: Channel | undefined, me: string): SoundKind {
  if (mentionsUser(m.body, me, true)) return "mentions";
  if (parentOf(m) !== null) return "threads";
  if (!c) return "dms";
  if (c.kind === "dm") return (c.memberIds?.length ?? 0) > 2 ? "groups" : "dms";
  return "channels";
}

function callText(call: CallPayload, channel: string | null): string {
  if (call.scheduled) {
    const when = `${dayLabel(call.startsAt)}, ${formatTime(call.startsAt)}`;
    return `Invited you to a meeting ${when}` + (channel ? ` · #${channel}` : "");
  }
  return "Invited you to a velmo on Google Meet" + (channel ? ` in #${channel}` : "");
}

/** The notification of a new message. */
export function messageNotice(m: Message, state: NoticeState): ChatNotification {
  const c = own(state.channels, m.channelId);
  const place = c && c.kind !== "dm" ? conversationName(c, state.me, state.people) : null;
  const title = nameOfSender(m) + (place !== null ? ` in #${place}` : "");
  let text: string;
  if (m.kind === "call" && isObject(m.payload)) {
    text = callText(m.payload as CallPayload, c?.kind === "channel" ? place : null);
  } else if (!prefFlag(state.prefs?.prefs, "notifications", "preview")) {
    text = "New message";
  } else {
    text = plainMessageText(m.body, state.people);
    if (text === "") {
      const fileName = isObject(m.file) && typeof m.file.name === "string" && m.file.name !== "" ? m.file.name : null;
      text = m.kind === "forward" ? "Forwarded a message" : `📎 ${fileName ?? "a file"}`;
    }
  }
  return { title, text, kind: soundKind(m, c, state.me), link: messageLink(state.workspace.id, m.id) };
}

/** A due reminder: its notification and the toast's text. */
export function reminderNotice(m: Message, state: NoticeState): NoticeAndToast {
  const name = own(state.people, m.senderId)?.name ?? nameOfSender(m);
  const text = clipCodePoints(plainMessageText(m.body, state.people), REMINDER_CHARS) || "a message";
  return {
    notice: { title: `Reminder: ${name}`, text, kind: null, link: messageLink(state.workspace.id, m.id) },
    toast: `Reminder · ${name}: ${text}`,
  };
}

// A token cut off at the preview's end: "<" with no ">" after it.
const CUT_TOKEN_RE = /<[^>]*$/;

/** Somebody reacted to the user's message: the notification and the toast's text. */
export function reactedNotice(frame: ReactedFrame, state: NoticeState): NoticeAndToast {
  const actor = typeof frame.actorId === "string" ? own(state.people, frame.actorId)?.name : undefined;
  const name = actor || (typeof frame.actorName === "string" && frame.actorName) || "Someone";
  const preview = typeof frame.preview === "string" ? frame.preview.replace(CUT_TOKEN_RE, "").trimEnd() : "";
  const plain = plainMessageText(preview, state.people);
  const quote = plain.trim() === "" ? "your message" : `“${clipGraphemes(plain, REACTED_QUOTE_GRAPHEMES)}”`;
  const label = reactionLabel(typeof frame.emoji === "string" ? frame.emoji : "");
  return {
    notice: {
      title: `${name} reacted`,
      text: `${label} to ${quote}`,
      kind: null,
      link: messageLink(state.workspace.id, frame.messageId),
    },
    toast: `${name} reacted ${label} to ${quote}`,
  };
}

/** The chat root's wording, as the session takes it. */
export const chatNotices: ChatNotices = { message: messageNotice, reminder: reminderNotice, reacted: reactedNotice };
