// Mentions while writing: the "@" query before the caret, the people it
// offers, and the text once one of them is picked.
import type { Edit } from "./edits";

/** How many people the mention list offers. */
export const MENTION_LIMIT = 6;

export type MentionQuery = { q: string; start: number };

/**
 * People whose name matches a query, best first: the name starts with it,
 * then one of its words does, then it holds it anywhere; alphabetical within
 * each rank. An empty query takes everybody.
 */
export function rankPeople<P extends { name: string }>(people: Iterable<P>, q: string): P[] {
  const query = q.toLowerCase();
  const ranked: Array<{ p: P; rank: number }> = [];
  for (const p of people) {
    if (!p || typeof p.name !== "string") continue;
    const name = p.name.toLowerCase();
    let rank: number;
    if (name.startsWith(query)) rank = 0;
    else if (name.split(/\s+/).some((word) => word.startsWith(query))) rank = 1;
    else if (name.includes(query)) rank = 2;
    else continue;
    ranked.push({ p, rank });
  }
  ranked.sort((a, b) => a.rank - b.rank || a.p.name.localeCompare(b.p.name));
  return ranked.map((r) => r.p);
}

/** The people the mention list shows for a query. */
export function mentionCandidates<P extends { name: string }>(people: Iterable<P>, q: string): P[] {
  return rankPeople(people, q).slice(0, MENTION_LIMIT);
}

// "@" at the start or after whitespace, then up to 30 letters, digits,
// spaces, ".", "_" or "-" reaching the caret.
const MENTION_AT_CARET_RE = /(?:^|\s)@([\p{L}\p{N} ._-]{0,30})$/u;

/** The open mention query of the text before the caret, or null; two spaces in a row close it. */
export function findMention(text: string, caret: number): MentionQuery | null {
  const m = MENTION_AT_CARET_RE.exec(text.slice(0, caret));
  if (!m || m[1].includes("  ")) return null;
  return { q: m[1], start: caret - m[1].length - 1 };
}

/** Replaces the "@" and the query up to the caret by the person's name and a space. */
export function pickMention(text: string, mention: MentionQuery, caret: number, name: string): Edit {
  const inserted = "@" + name + " ";
  const at = mention.start + inserted.length;
  return { text: text.slice(0, mention.start) + inserted + text.slice(caret), start: at, end: at };
}

/** The text after the mention button: an "@" at its end, after a space unless it is empty or ends in white space. */
export function withMentionMark(text: string): string {
  return text + (text === "" || /\s$/.test(text) ? "" : " ") + "@";
}
