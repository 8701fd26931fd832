// Mentions in message text. The writing side turns "@Name", "@here" and
// "@channel" into tokens ("<@userId>", "<!here>", "<!channel>"); the edit box
// turns tokens back into names only where saving gives the same token again,
// so an edit never changes whom a message mentions.
import type { Person } from "../../core/records";
import { plainEmojiText } from "../../ui/brand/emoji";

export type MentionPerson = Pick<Person, "userId" | "name">;
export type PeopleMap = Readonly<Record<string, MentionPerson | undefined>>;

/**
 * The id of a user token: no ">" and no whitespace, at most 128 characters.
 * The bound keeps matching linear: without it each "<@" of a long run
 * without ">" rescans the rest of the text.
 */
export const TOKEN_ID = "[^>\\s]{1,128}";

/** A stored token: a user mention (group 1 the id) or a group mention (group 2). */
export const MENTION_TOKEN_RE = new RegExp(`<@(${TOKEN_ID})>|<!(here|channel)>`, "g");
const USER_TOKEN_AT = new RegExp(`<@${TOKEN_ID}>`, "y");
const ID_RE = new RegExp(`^${TOKEN_ID}$`);

// "@" starts a mention only at the start or after a character that is not a
// letter or digit (so "help@channel.example" stays an address).
const LETTER_OR_DIGIT = /[\p{L}\p{M}\p{N}]/u;
// "@here" and "@channel" must end at a word boundary ("@heres" stays).
const WORD_CHAR = /[\p{L}\p{M}\p{N}_]/u;
const GROUPS = [
  ["@here", "<!here>"],
  ["@channel", "<!channel>"],
] as const;

/** Own entries only: "constructor" or "__proto__" are no person. */
export function personOf(people: PeopleMap, id: string): MentionPerson | undefined {
  return Object.hasOwn(people, id) ? people[id] : undefined;
}

function charBefore(text: string, i: number): string {
  if (i <= 0) return "";
  const low = text.charCodeAt(i - 1);
  if (i >= 2 && low >= 0xdc00 && low <= 0xdfff) {
    const high = text.charCodeAt(i - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.slice(i - 2, i);
  }
  return text[i - 1];
}

function charAt(text: string, i: number): string {
  const cp = text.codePointAt(i);
  return cp === undefined ? "" : String.fromCodePoint(cp);
}

function startsMention(before: string): boolean {
  return before === "" || !LETTER_OR_DIGIT.test(before);
}

function groupAt(text: string, i: number): (typeof GROUPS)[number] | null {
  for (const group of GROUPS) {
    if (text.startsWith(group[0], i) && !WORD_CHAR.test(charAt(text, i + group[0].length))) return group;
  }
  return null;
}

/** People by the first code unit of their name, longest name first, equal lengths in given order. */
type MentionIndex = { byFirst: Map<string, MentionPerson[]>; oddNames: boolean };

/** Indexes the people; with `firsts`, only those whose name starts with one of them. */
function indexPeople(people: Iterable<MentionPerson>, firsts?: ReadonlySet<string>): MentionIndex {
  const byFirst = new Map<string, MentionPerson[]>();
  let oddNames = false;
  for (const p of people) {
    if (!p || typeof p.name !== "string") continue;
    const first = p.name[0];
    if (firsts && !firsts.has(first)) continue;
    // A blank name would turn every "@" into a mention; an id that cannot
    // stand in a token cannot be written at all.
    if (p.name.trim() === "" || !ID_RE.test(p.userId)) continue;
    if (p.name.includes("@")) oddNames = true;
    const bucket = byFirst.get(first);
    if (bucket) bucket.push(p);
    else byFirst.set(first, [p]);
  }
  // Array.prototype.sort is stable, so equal lengths keep their order.
  for (const bucket of byFirst.values()) bucket.sort((a, b) => b.name.length - a.name.length);
  return { byFirst, oddNames };
}

/** The code units that follow an "@" in the text: only names starting with one can match. */
function charsAfterAt(text: string): Set<string> {
  const firsts = new Set<string>();
  for (let i = text.indexOf("@"); i !== -1 && i + 1 < text.length; i = text.indexOf("@", i + 1)) firsts.add(text[i + 1]);
  return firsts;
}

/** The person "@" at i names when encoding, by longest name first. */
function personAt(text: string, i: number, index: MentionIndex): MentionPerson | null {
  const bucket = index.byFirst.get(text[i + 1]);
  if (!bucket) return null;
  for (const p of bucket) if (text.startsWith(p.name, i + 1)) return p;
  return null;
}

/** Encodes mentions; an "@" name for which `plain` (start, end) answers true stays as written. */
function encodeWith(text: string, index: MentionIndex, plain?: (start: number, end: number) => boolean): string {
  let out = "";
  let last = 0;
  let i = text.indexOf("@");
  while (i !== -1) {
    if (text[i - 1] === "<") {
      // An existing token stays as it is.
      USER_TOKEN_AT.lastIndex = i - 1;
      if (USER_TOKEN_AT.test(text)) {
        i = text.indexOf("@", USER_TOKEN_AT.lastIndex);
        continue;
      }
    }
    if (startsMention(charBefore(text, i))) {
      const group = groupAt(text, i);
      const person = group ? null : personAt(text, i, index);
      if (group || person) {
        const length = group ? group[0].length : 1 + person!.name.length;
        if (!plain?.(i, i + length)) {
          out += text.slice(last, i) + (group ? group[1] : "<@" + person!.userId + ">");
          last = i + length;
        }
        i = text.indexOf("@", i + length);
        continue;
      }
    }
    i = text.indexOf("@", i + 1);
  }
  return last === 0 ? text : out + text.slice(last);
}

/**
 * "@here" and "@channel" at a word's end become group tokens; "@" and a
 * person's exact name becomes that person's token, the longest name winning.
 * Names are compared as plain text and ids written as they are, so names with
 * pattern or replacement characters stay intact. Existing tokens stay.
 */
export function encodeMentions(text: string, people: Iterable<MentionPerson>): string {
  if (!text.includes("@")) return text;
  return encodeWith(text, indexPeople(people, charsAfterAt(text)));
}

/**
 * Puts a stored text back into an editing field: a token becomes "@" and the
 * name only where encoding that text gives back the same token; every other
 * token (an unknown person, a name another name would take over, a token
 * beside a letter) stays as stored, so saving keeps whom it mentions.
 */
export function decodeMentions(text: string, people: PeopleMap): string {
  return decodeForEdit(text, people).text;
}

/**
 * A stored text as the edit box shows it: `text` as `decodeMentions` gives
 * it, and `named`, where in it a token now reads as "@" and a name. Every
 * other "@" and name in it was plain text when stored.
 */
export interface EditSource {
  stored: string;
  text: string;
  named: ReadonlyArray<readonly [number, number]>;
}

export function decodeForEdit(stored: string, people: PeopleMap): EditSource {
  const unchanged: EditSource = { stored, text: stored, named: [] };
  if (!stored.includes("<")) return unchanged;
  const tokens = [...stored.matchAll(MENTION_TOKEN_RE)];
  if (tokens.length === 0) return unchanged;
  const index = indexPeople(Object.values(people) as MentionPerson[]);
  const named: Array<[number, number]> = [];
  let out = "";
  let last = 0;
  tokens.forEach((token, k) => {
    const start = token.index;
    const end = start + token[0].length;
    const nextStart = k + 1 < tokens.length ? tokens[k + 1].index : stored.length;
    out += stored.slice(last, start);
    last = end;
    const after = stored.slice(end, nextStart);
    const name = decodedName(token, after, k + 1 < tokens.length, people, index);
    if (name !== null && startsMention(charBefore(out, out.length))) {
      named.push([out.length, out.length + 1 + name.length]);
      out += "@" + name;
    } else {
      out += token[0];
    }
  });
  const decoded = out + stored.slice(last);
  // A name holding "@" could join with text around a token; then keep the
  // stored text rather than guess.
  if (index.oddNames && encodeWith(decoded, index) !== stored) return unchanged;
  return { stored, text: decoded, named };
}

/**
 * What saving the edit box stores: the edited text trimmed, with mentions.
 * An "@" and name that the stored text held as plain words, in a part the
 * user left as it was, stays plain: an edit mentions nobody the writer did
 * not name. Names the user typed or touched, and names that were tokens,
 * are mentions. An untouched text gives back the stored one.
 */
export function encodeEdited(source: EditSource, edited: string, people: Iterable<MentionPerson>): string {
  if (edited === source.text) return source.stored;
  const before = source.text;
  const shorter = Math.min(before.length, edited.length);
  let head = 0;
  while (head < shorter && before[head] === edited[head]) head++;
  let tail = 0;
  while (tail < shorter - head && before[before.length - 1 - tail] === edited[edited.length - 1 - tail]) tail++;
  const shift = before.length - edited.length;
  const wasPlain = (start: number, end: number) => !source.named.some(([a, b]) => a < end && start < b);
  const plain = (start: number, end: number) => {
    if (end <= head) return wasPlain(start, end);
    if (start >= edited.length - tail) return wasPlain(start + shift, end + shift);
    return false;
  };
  if (!edited.includes("@")) return edited.trim();
  return encodeWith(edited, indexPeople(people, charsAfterAt(edited)), plain).trim();
}

/** The name a token may turn back into, or null when it must stay a token. */
function decodedName(
  token: RegExpMatchArray,
  after: string,
  tokenFollows: boolean,
  people: PeopleMap,
  index: MentionIndex,
): string | null {
  const group = token[2];
  if (group !== undefined) {
    // Followed by another token, the next character is "<" or "@": a boundary.
    return WORD_CHAR.test(charAt(after, 0)) ? null : group;
  }
  const person = personOf(people, token[1]);
  if (!person || typeof person.name !== "string" || person.name.trim() === "" || person.name.includes("@")) return null;
  const written = "@" + person.name + after;
  if (groupAt(written, 0)) return null;
  const bucket = index.byFirst.get(person.name[0]) ?? [];
  for (const p of bucket) {
    if (written.startsWith(p.name, 1)) return p.userId === person.userId && p.name === person.name ? person.name : null;
    // A longer name that runs on past the plain text into the next token,
    // which starts with "<" or "@", might match there: keep the token.
    const reach = person.name.length + after.length;
    if (tokenFollows && p.name.length > reach && p.name.startsWith(person.name + after) && "<@".includes(p.name[reach]))
      return null;
  }
  return null;
}

/** True when the text mentions the user (and, with `group`, when it mentions everybody). */
export function mentionsUser(text: string | null | undefined, userId: string, group = false): boolean {
  if (!text) return false;
  if (text.includes("<@" + userId + ">")) return true;
  return group && (text.includes("<!here>") || text.includes("<!channel>"));
}

/** How a mention reads in plain text and in rendered text. */
export function mentionName(people: PeopleMap, id: string): string {
  const name = personOf(people, id)?.name;
  return typeof name === "string" && name.trim() !== "" ? name : "someone";
}

/**
 * The text of notifications, activity lines and copies: mentions as names
 * ("@someone" when unknown) and custom emoji as their Unicode fallback.
 */
export function plainMessageText(text: string | null | undefined, people: PeopleMap): string {
  if (!text) return "";
  const named = text.replace(MENTION_TOKEN_RE, (_token, id: string | undefined, group: string | undefined) =>
    group !== undefined ? "@" + group : "@" + mentionName(people, id!),
  );
  return plainEmojiText(named);
}
