import { describe, expect, it } from "vitest";
import {
  CUSTOM_EMOJI,
  customEmojiName,
  EMOJI_FALLBACK,
  EMOJI_GROUPS,
  EMOJI_LABELS,
  emojiIndex,
  emojiPicture,
  emojiToken,
  plainEmojiText,
} from "./emoji";
import { MOODS, moodIndex } from "./moods";

describe("the emoji set", () => {
  it("has 50 unique lower-case names, each with a label and a fallback", () => {
    expect(CUSTOM_EMOJI).toHaveLength(50);
    expect(new Set(CUSTOM_EMOJI).size).toBe(50);
    for (const name of CUSTOM_EMOJI) {
      expect(name).toMatch(/^[a-z]+$/);
      expect(EMOJI_LABELS[name]).toBeTruthy();
      expect(EMOJI_FALLBACK[name]).toBeTruthy();
    }
  });

  it.each([
    [0, "thumbsup", "thumbs up", "\u{1F44D}"],
    [2, "heart", "love", "\u2764\uFE0F"],
    [4, "fire", "on fire", "\u{1F525}"],
    [24, "brb", "be right back", "\u23F8\uFE0F"],
    [41, "workout", "workout", "\u{1F3CB}\uFE0F"],
    [49, "music", "music", "\u{1F3B5}"],
  ])("index %i is %s (%s, %s)", (index, name, label, fallback) => {
    expect(CUSTOM_EMOJI[index]).toBe(name);
    expect(emojiIndex(name)).toBe(index);
    expect(EMOJI_LABELS[name as (typeof CUSTOM_EMOJI)[number]]).toBe(label);
    expect(EMOJI_FALLBACK[name as (typeof CUSTOM_EMOJI)[number]]).toBe(fallback);
  });

  it("groups cover the set in order: reactions 0-24, moods 25-37, activities 38-49", () => {
    expect(EMOJI_GROUPS.map((g) => [g.title, g.names.length])).toEqual([
      ["Reactions", 25],
      ["Moods", 13],
      ["Activities", 12],
    ]);
    expect(EMOJI_GROUPS.flatMap((g) => g.names)).toEqual([...CUSTOM_EMOJI]);
  });

  it("moods: 30 in input order, base first", () => {
    expect(MOODS).toHaveLength(30);
    expect(moodIndex("base")).toBe(0);
    expect(moodIndex("dropped")).toBe(29);
    expect(moodIndex("sprint")).toBe(5);
    expect(moodIndex("nonsense")).toBe(0);
  });
});

describe("token helpers", () => {
  it.each([
    [":bv-fire:", "fire"],
    [":bv-thumbsup:", "thumbsup"],
    [":bv-Fire:", null],
    [":bv-FIRE:", null],
    [":bv-unicorn:", null],
    [" :bv-fire:", null],
    [":bv-fire: ", null],
    [":bv-fire::bv-fire:", null],
    ["bv-fire", null],
    [":bv-:", null],
    [":bv-fire2:", null],
    [":fire:", null],
    ["", null],
  ])("customEmojiName(%j) → %j", (text, expected) => {
    expect(customEmojiName(text)).toBe(expected);
  });

  it.each([
    ["fire", ":bv-fire:"],
    ["wave", ":bv-wave:"],
  ])("emojiToken(%s) → %s", (name, token) => {
    expect(emojiToken(name)).toBe(token);
    expect(customEmojiName(token)).toBe(name);
  });

  it.each([
    [":bv-fire: launch", "\u{1F525} launch"],
    ["ship :bv-shipit: now :bv-rocket:", "ship \u{1F4E6} now \u{1F680}"],
    [":bv-unicorn: stays", ":bv-unicorn: stays"],
    [":bv-Fire: stays", ":bv-Fire: stays"],
    [":bv-fire::bv-heart:", "\u{1F525}\u2764\uFE0F"],
    ["no tokens here", "no tokens here"],
    ["", ""],
  ])("plainEmojiText(%j) → %j", (text, expected) => {
    expect(plainEmojiText(text)).toBe(expected);
  });

  it("pictures live under /emoji/", () => {
    expect(emojiPicture("fire")).toBe("/emoji/fire.png");
  });
});
