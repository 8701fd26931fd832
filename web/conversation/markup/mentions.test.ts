import { describe, expect, it } from "vitest";
import { decodeForEdit, decodeMentions, encodeEdited, encodeMentions, mentionsUser, plainMessageText } from "./mentions";
import { editedText, emoticonsOn, isTooLong, outgoingText } from "./outgoing";
import { ROUND_TRIPS, STORED_TEXTS, TRICKY_PEOPLE, TRICKY_PEOPLE_MAP } from "./testing/tables";

const people = TRICKY_PEOPLE;
const map = TRICKY_PEOPLE_MAP;

describe("encodeMentions", () => {
  it.each([
    // When only the shorter name is a person, the rest stays as letters.
    ["@Ana Maria and @Ana", [people[0], people[1]], "<@u-anam> and <@u-ana>"],
    ["@Ana Maria", [people[0]], "<@u-ana> Maria"],
    ["@heres @here, @here", [], "@heres <!here>, <!here>"],
    ["@channel's", [], "<!channel>'s"],
    // Replacement and pattern characters in a name are plain text.
    ["@Jo $& Co", [people[5]], "<@u-dollar>"],
    ["@Back\\slash $1!", [people[8]], "<@u-back>!"],
    // Twins: the first given wins.
    ["@Ana", [people[2], people[0]], "<@u-ana2>"],
    // An id that cannot stand in a token is never written.
    ["@Odd", [{ userId: "u>x", name: "Odd" }, { userId: "u y", name: "Odd" }], "@Odd"],
  ])("%j", (text, given, expected) => {
    expect(encodeMentions(text, given)).toBe(expected);
  });

  it("leaves existing tokens alone, whatever names look like them", () => {
    const tricky = [
      { userId: "u-x", name: "u" },
      { userId: "u-h", name: "here>" },
    ];
    expect(encodeMentions("<@u-ana> <!here> @u", tricky)).toBe("<@u-ana> <!here> <@u-x>");
  });

  it("mends mentions inside words and blank names", () => {
    expect(encodeMentions("help@channel.example mail@here.example ana@Ana", people)).toBe(
      "help@channel.example mail@here.example ana@Ana",
    );
    expect(encodeMentions("a @ b @@", [{ userId: "u-blank", name: "" }, people[13]])).toBe("a @ b @@");
  });
});

describe("round trips through the edit box", () => {
  it.each(ROUND_TRIPS)("$written", ({ written, stored, edited }) => {
    expect(outgoingText(written, people)).toBe(stored);
    const back = decodeMentions(stored, map);
    expect(back).toBe(edited ?? written);
    // Saving the unchanged edit stores the same text.
    expect(editedText(back, people)).toBe(stored);
  });

  it.each(STORED_TEXTS)("$stored", ({ stored, edited }) => {
    const back = decodeMentions(stored, map);
    expect(back).toBe(edited);
    expect(editedText(back, people)).toBe(stored);
  });

  it.each([...ROUND_TRIPS, ...STORED_TEXTS, { stored: "Plain @Ben and @Ana, with <@u-ben>" }])(
    "an edit at the end keeps whom $stored mentions",
    ({ stored }) => {
      const source = decodeForEdit(stored, map);
      expect(encodeEdited(source, source.text, people)).toBe(stored);
      expect(encodeEdited(source, source.text + " ok", people)).toBe(stored + " ok");
      expect(encodeEdited(source, "ok " + source.text, people)).toBe("ok " + stored);
    },
  );

  it("keeps the stored text when a name holding \"@\" could join a token", () => {
    const odd = [...people, { userId: "u-at", name: "Ana@Ben" }];
    const oddMap = Object.fromEntries(odd.map((p) => [p.userId, p]));
    expect(encodeMentions("@Ana@Ben", odd)).toBe("<@u-at>");
    for (const stored of ["<@u-ana>@Ben", "<@u-at> and <@u-ben>", "@Ana<@u-ben>"]) {
      expect(editedText(decodeMentions(stored, oddMap), odd)).toBe(editedText(stored, odd));
    }
  });
});

describe("outgoing conversion", () => {
  it("runs emoticons, shortcodes, the empty item, trimming and mentions in that order", () => {
    // The emoticon becomes an emoji before shortcodes run; ":)" inside a
    // shortcode does not stand alone and stays.
    expect(outgoingText("  :) :smile: @Ben\n1. one\n2. ", people)).toBe("🙂 😄 <@u-ben>\n1. one");
    expect(outgoingText(":) :smile:", people, { emoticons: false })).toBe(":) 😄");
    // Markup is not looked at: code is converted too.
    expect(outgoingText("`:) :fire: @Ben`", people)).toBe("`:) 🔥 <@u-ben>`");
  });

  it("edits and forwarding notes only trim and encode", () => {
    expect(editedText("  :) :fire: @Ben\n- ", people)).toBe(":) :fire: <@u-ben>\n-");
  });

  it("reads the emoticon preference: only false turns it off", () => {
    expect(emoticonsOn(null)).toBe(true);
    expect(emoticonsOn({ prefs: { messages: {} } })).toBe(true);
    expect(emoticonsOn({ prefs: { messages: { emoticons: false } } })).toBe(false);
  });

  it("counts the limit in UTF-16 units of the converted text", () => {
    const astral = "🚀".repeat(12_500);
    expect(astral.length).toBe(25_000);
    expect(isTooLong(outgoingText(astral, people).length)).toBe(false);
    // ":fire:" is six units; its emoji two.
    const shortcodes = ":fire:".repeat(5_000);
    expect(isTooLong(shortcodes.length)).toBe(true);
    expect(isTooLong(outgoingText(shortcodes, people).length)).toBe(false);
    expect(isTooLong(outgoingText("x" + astral, people).length)).toBe(true);
  });
});

describe("mentionsUser", () => {
  it.each([
    ["hi <@u-ana>", "u-ana", false, true],
    ["hi <@u-ana2>", "u-ana", false, false],
    ["<!here>", "u-ana", false, false],
    ["<!here>", "u-ana", true, true],
    ["<!channel>", "u-ana", true, true],
    ["@here", "u-ana", true, false],
    [null, "u-ana", true, false],
    [undefined, "u-ana", false, false],
  ] as const)("%j mentions %s (groups %s): %s", (text, id, group, expected) => {
    expect(mentionsUser(text, id, group)).toBe(expected);
  });
});

describe("plainMessageText", () => {
  it.each([
    [null, ""],
    ["", ""],
    ["<@u-ana> and <@u-gone>: <!here> <!channel>", "@Ana and @someone: @here @channel"],
    ["<@constructor> <@__proto__> <@u-blank>", "@someone @someone @someone"],
    [":bv-fire: works :bv-nosuch: :thumbsup: *bold* `code`", "🔥 works :bv-nosuch: :thumbsup: *bold* `code`"],
  ])("%j", (text, expected) => {
    expect(plainMessageText(text, map)).toBe(expected);
  });
});
