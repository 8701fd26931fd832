// The text the composer sends for what the field holds.
import { outgoingText } from "../markup/outgoing";
import type { MentionPerson } from "../markup/mentions";

/** The outgoing conversion; a leading "//" escapes a text that would read as a command. */
export function textToSend(raw: string, people: Iterable<MentionPerson>, emoticons: boolean): string {
  const out = outgoingText(raw, people, { emoticons });
  return raw.startsWith("//") ? out.slice(1) : out;
}

/** A text handed back by the upload queue goes before what was typed since. */
export function withTextBack(back: string, typed: string): string {
  return typed === "" ? back : back + "\n" + typed;
}
