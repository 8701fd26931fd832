import { describe, expect, it } from "vitest";
import { MENTION_LIMIT, findMention, mentionCandidates, pickMention, rankPeople, withMentionMark } from "./mentions";

const PEOPLE = [
  { userId: "u1", name: "Sandra Lee" },
  { userId: "u2", name: "Anton Berg" },
  { userId: "u3", name: "Joanna Kim" },
  { userId: "u4", name: "Ben Anders" },
  { userId: "u5", name: "ana lima" },
  { userId: "u6", name: "Zed" },
  { userId: "u7", name: "Ángel Ruiz" },
];

const names = (list: Array<{ name: string }>) => list.map((p) => p.name);

describe("rankPeople", () => {
  it.each<[string, string, string[]]>([
    ["name start, then word start, then anywhere", "an", ["ana lima", "Anton Berg", "Ben Anders", "Joanna Kim", "Sandra Lee"]],
    ["any case", "AN", ["ana lima", "Anton Berg", "Ben Anders", "Joanna Kim", "Sandra Lee"]],
    ["a later word", "lee", ["Sandra Lee"]],
    ["with a space inside", "ben a", ["Ben Anders"]],
    ["nobody", "xyz", []],
    ["letters beyond ASCII", "ángel", ["Ángel Ruiz"]],
  ])("%s", (_, q, expected) => {
    expect(names(rankPeople(PEOPLE, q))).toEqual(expected);
  });

  it("gives everybody for an empty query, by name", () => {
    expect(names(rankPeople(PEOPLE, ""))).toEqual([...names(PEOPLE)].sort((a, b) => a.localeCompare(b)));
  });

  it("offers at most six", () => {
    const many = Array.from({ length: 10 }, (_, i) => ({ userId: "m" + i, name: "Mia " + i }));
    expect(MENTION_LIMIT).toBe(6);
    expect(names(mentionCandidates(many, "mi"))).toEqual(["Mia 0", "Mia 1", "Mia 2", "Mia 3", "Mia 4", "Mia 5"]);
  });

  it("skips entries without a name", () => {
    const odd = [{ userId: "x", name: 7 }, null, { userId: "y", name: "Yan" }] as unknown as Array<{ name: string }>;
    expect(names(rankPeople(odd, "y"))).toEqual(["Yan"]);
  });
});

describe("the mention query before the caret", () => {
  it.each<[string, string, number | undefined, { q: string; start: number } | null]>([
    ["at the start", "@an", undefined, { q: "an", start: 0 }],
    ["after a space", "hi @Ana M", undefined, { q: "Ana M", start: 3 }],
    ["after a newline", "hi\n@", undefined, { q: "", start: 3 }],
    ["only up to the caret", "hi @an there", 6, { q: "an", start: 3 }],
    ["dots, dashes and underscores", "@j.doe-x_y", undefined, { q: "j.doe-x_y", start: 0 }],
    ["not inside a word", "mail@an", undefined, null],
    ["two spaces close it", "@Ana  ", undefined, null],
    ["more than 30 characters close it", "@" + "a".repeat(31), undefined, null],
    ["other characters close it", "@an!", undefined, null],
  ])("%s", (_, text, caret, expected) => {
    expect(findMention(text, caret ?? text.length)).toEqual(expected);
  });

  it("picks: the name and a space replace the query, the caret after them", () => {
    const text = "hi @an and more";
    const edit = pickMention(text, { q: "an", start: 3 }, 6, "Ana Lima");
    expect(edit).toEqual({ text: "hi @Ana Lima  and more", start: 13, end: 13 });
  });

  it.each([
    ["", "@"],
    ["hi", "hi @"],
    ["hi ", "hi @"],
    ["hi\n", "hi\n@"],
  ])("the mention button after %j", (text, expected) => {
    expect(withMentionMark(text)).toBe(expected);
    expect(findMention(expected, expected.length)).toEqual({ q: "", start: expected.length - 1 });
  });
});
