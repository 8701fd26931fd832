// What a written text becomes before it leaves the client. The message
// limit counts the result's UTF-16 units, as the web view counts length.
import { MESSAGE_LIMIT } from "../../core/limits";
import { convertEmoticons, convertShortcodes } from "./emoji";
import { removeTrailingEmptyItem } from "./lists";
import { encodeMentions, type MentionPerson } from "./mentions";

/**
 * The composer's send and schedule paths: emoticons (unless turned off),
 * shortcodes, the trailing empty list item, trimming, then mentions of every
 * known person.
 */
export function outgoingText(
  text: string,
  people: Iterable<MentionPerson>,
  options: { emoticons?: boolean } = {},
): string {
  let out = options.emoticons === false ? text : convertEmoticons(text);
  out = convertShortcodes(out);
  out = removeTrailingEmptyItem(out);
  return encodeMentions(out.trim(), people);
}

/** An edited text and a forwarding note: trimmed, with mentions. */
export function editedText(text: string, people: Iterable<MentionPerson>): string {
  return encodeMentions(text.trim(), people);
}

/** The preference messages.emoticons: only an explicit false turns conversion off. */
export function emoticonsOn(prefs: { prefs?: Record<string, Record<string, unknown> | undefined> } | null | undefined): boolean {
  return prefs?.prefs?.messages?.emoticons !== false;
}

/** Whether a text of this length (UTF-16 units of the outgoing text) is over the limit. */
export function isTooLong(length: number): boolean {
  return length > MESSAGE_LIMIT;
}
