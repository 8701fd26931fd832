import { describe, expect, it } from "vitest";
import { convertEmoticons, convertShortcodes, EMOTICONS, QUICK_REACTIONS, SHORTCODES, shortcodeEmoji } from "./emoji";

describe("tables", () => {
  it("holds 48 shortcodes in order, four with the emoji presentation selector", () => {
    expect(SHORTCODES).toHaveLength(48);
    expect(SHORTCODES.slice(0, 3).map(([n]) => n)).toEqual(["thumbsup", "+1", "thumbsdown"]);
    expect(SHORTCODES[47][0]).toBe("joystick");
    expect(SHORTCODES.filter(([, e]) => e.endsWith("\uFE0F")).map(([n]) => n)).toEqual([
      "heart",
      "warning",
      "stopwatch",
      "joystick",
    ]);
    expect(EMOTICONS).toHaveLength(16);
    expect(QUICK_REACTIONS).toEqual([":bv-thumbsup:", ":bv-fire:", ":bv-lol:"]);
  });

  it("resolves no inherited names", () => {
    expect(shortcodeEmoji("constructor")).toBeNull();
    expect(shortcodeEmoji("__proto__")).toBeNull();
    expect(shortcodeEmoji("+1")).toBe("👍");
  });
});

describe("convertShortcodes", () => {
  it.each([
    [":thumbsup: :bv-fire: :nosuch:", "👍 :bv-fire: :nosuch:"],
    [":+1::100::x:", "👍💯❌"],
    [":heart: :warning:", "❤️ ⚠️"],
    [":Thumbsup: :thumbs up: ::", ":Thumbsup: :thumbs up: ::"],
    [":constructor: :__proto__:", ":constructor: :__proto__:"],
    ["a:fire:b", "a🔥b"],
  ])("%j", (text, expected) => {
    expect(convertShortcodes(text)).toBe(expected);
  });
});

describe("convertEmoticons", () => {
  it.each([
    [":)", "🙂"],
    [":) :)", "🙂 🙂"],
    [":-) :D :-D ;) ;-) :( :-( :P :p :O :o <3 :'( B) :|", "🙂 😄 😄 😉 😉 🙁 🙁 😛 😛 😮 😮 ❤️ 😢 😎 😐"],
    ["so :)\nnext", "so 🙂\nnext"],
    ["a:) :)b", "a:) :)b"],
    [":-P :d b)", ":-P :d b)"],
    ["\t:)\u00a0:(", "\t🙂\u00a0🙁"],
    ["http://x :) (:)", "http://x 🙂 (:)"],
  ])("%j", (text, expected) => {
    expect(convertEmoticons(text)).toBe(expected);
  });
});
