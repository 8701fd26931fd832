// Whom a message row shows: a row follows only these people, so the people
// arriving for other rows do not render it again.

import type { Message } from "../../core/records";
import { MENTION_TOKEN_RE } from "../markup/mentions";
import { forwardedOf } from "../cards/forwarded";

/** Thread summaries show this many repliers' faces. */
export const THREAD_FACES = 4;

function mentioned(text: unknown, into: Set<string>): void {
  if (typeof text !== "string" || !text.includes("<@")) return;
  for (const match of text.matchAll(MENTION_TOKEN_RE)) if (match[1]) into.add(match[1]);
}

const named = new WeakMap<Message, readonly string[]>();

/**
 * The people a row names: the sender, whoever pinned it, the people in its
 * text and in a forwarded text with that text's sender, everybody who
 * reacted (their names are the reactions' tooltips) and the first repliers.
 * Worked out once per message object.
 */
export function peopleShown(m: Message): readonly string[] {
  const known = named.get(m);
  if (known) return known;
  const ids = new Set<string>();
  if (typeof m.senderId === "string") ids.add(m.senderId);
  if (m.pinned && typeof m.pinned.by === "string") ids.add(m.pinned.by);
  mentioned(m.body, ids);
  const forwarded = forwardedOf(m);
  if (forwarded) {
    if (typeof forwarded.senderId === "string") ids.add(forwarded.senderId);
    mentioned(forwarded.body, ids);
  }
  for (const r of Array.isArray(m.reactions) ? m.reactions : []) {
    for (const u of Array.isArray(r?.users) ? r.users : []) if (typeof u === "string") ids.add(u);
  }
  for (const u of Array.isArray(m.replyUsers) ? m.replyUsers.slice(0, THREAD_FACES) : []) if (typeof u === "string") ids.add(u);
  const list = [...ids];
  named.set(m, list);
  return list;
}
