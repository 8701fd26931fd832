// Tables of message texts shared by the unit tests and the markup test page
// that the end-to-end journey renders in the real web view.
import type { Channel } from "../../../core/records";
import type { MentionPerson } from "../mentions";

/** People whose names make mentions hard: prefixes, twins, pattern and replacement characters, scripts. */
export const TRICKY_PEOPLE: MentionPerson[] = [
  { userId: "u-ana", name: "Ana" },
  { userId: "u-anam", name: "Ana Maria" },
  { userId: "u-ana2", name: "Ana" },
  { userId: "u-ben", name: "Ben" },
  { userId: "u-chan", name: "Chan" },
  { userId: "u-dollar", name: "Jo $& Co" },
  { userId: "u-paren", name: "Max (ops)" },
  { userId: "u-star", name: "*Star*" },
  { userId: "u-back", name: "Back\\slash $1" },
  { userId: "u-zoe", name: "Zoë Ñúñez" },
  { userId: "u-rocket", name: "Rocket 🚀 Rae" },
  { userId: "u-li", name: "李小龙" },
  { userId: "u-fatima", name: "فاطمة" },
  { userId: "u-blank", name: "  " },
];

export const TRICKY_PEOPLE_MAP: Record<string, MentionPerson> = Object.fromEntries(
  TRICKY_PEOPLE.map((p) => [p.userId, p]),
);

/**
 * Written texts, what the outgoing conversion stores, and what the edit box
 * shows for that stored text (the written text but for the documented
 * conversions: emoticons, shortcodes, trimming, the trailing empty item).
 */
export const ROUND_TRIPS: Array<{ written: string; stored: string; edited?: string }> = [
  { written: "Hi @Ana Maria and @Ana", stored: "Hi <@u-anam> and <@u-ana>" },
  { written: "@Anabel is not a person", stored: "<@u-ana>bel is not a person" },
  { written: "@Ana Mariana", stored: "<@u-anam>na" },
  { written: "cc @Jo $& Co and @Max (ops)", stored: "cc <@u-dollar> and <@u-paren>" },
  { written: "@*Star* and @Back\\slash $1", stored: "<@u-star> and <@u-back>" },
  { written: "@Zoë Ñúñez, @Rocket 🚀 Rae, @李小龙你好, @فاطمة", stored: "<@u-zoe>, <@u-rocket>, <@u-li>你好, <@u-fatima>" },
  { written: "@here @here, (@channel) @channel!", stored: "<!here> <!here>, (<!channel>) <!channel>!" },
  { written: "@heres @here_ @channels @Channels", stored: "@heres @here_ @channels <@u-chan>nels" },
  { written: "x@here help@channel.example ana@Ana.example", stored: "x@here help@channel.example ana@Ana.example" },
  { written: "🚀@Ana 𝒜@Ana", stored: "🚀<@u-ana> 𝒜@Ana" },
  { written: "@Ana@Ben", stored: "<@u-ana>@Ben" },
  { written: "`@Ana` in code\n```\n@Ben\n```", stored: "`<@u-ana>` in code\n```\n<@u-ben>\n```" },
  { written: "<@u-gone> stays, <@ without close, <@Ana", stored: "<@u-gone> stays, <@ without close, <<@u-ana>" },
  { written: "abc<@u-ana> keeps its token", stored: "abc<@u-ana> keeps its token" },
  { written: "a @ b @  c", stored: "a @ b @  c" },
  { written: "  @Ana  ", stored: "<@u-ana>", edited: "@Ana" },
  {
    written: "ok :) :D <3 :thumbsup: :bv-fire: :nosuch:",
    stored: "ok 🙂 😄 ❤️ 👍 :bv-fire: :nosuch:",
    edited: "ok 🙂 😄 ❤️ 👍 :bv-fire: :nosuch:",
  },
  { written: "- milk\n- eggs\n- ", stored: "- milk\n- eggs", edited: "- milk\n- eggs" },
  { written: "𝟘𝟙 astral 🧪 text", stored: "𝟘𝟙 astral 🧪 text" },
];

/** Texts as another client may have stored them; the edit box must give each back unchanged. */
export const STORED_TEXTS: Array<{ stored: string; edited: string }> = [
  { stored: "<@u-gone> and <@u-ben>, *see this*", edited: "<@u-gone> and @Ben, *see this*" },
  { stored: "<@u-ana2> is the other Ana", edited: "<@u-ana2> is the other Ana" },
  { stored: "<@u-ana> Maria is not Ana Maria", edited: "<@u-ana> Maria is not Ana Maria" },
  { stored: "<!here>s and x<!channel>", edited: "<!here>s and x<!channel>" },
  { stored: "<!here>, <!channel>", edited: "@here, @channel" },
  { stored: "<@constructor> <@__proto__> <@toString>", edited: "<@constructor> <@__proto__> <@toString>" },
  { stored: "<@u-blank> has no name", edited: "<@u-blank> has no name" },
  { stored: "<@u-ana><@u-ben>", edited: "@Ana<@u-ben>" },
  { stored: "<@u-anam><!here>", edited: "@Ana Maria<!here>" },
];

/** The viewer, people and conversations the rendering tables use. */
export const RENDER_ME = "u-me";
export const RENDER_PEOPLE: Record<string, MentionPerson> = {
  "u-me": { userId: "u-me", name: "Mia Reader" },
  "u-ana": { userId: "u-ana", name: "Ana Lima" },
  "u-ben": { userId: "u-ben", name: "Ben Okafor" },
};
export const RENDER_CHANNELS: Record<string, Pick<Channel, "id" | "kind" | "name">> = {
  "c-general": { id: "c-general", kind: "channel", name: "general" },
  "c-random": { id: "c-random", kind: "channel", name: "random" },
  "c-design": { id: "c-design", kind: "channel", name: "design" },
  "d-nosuch": { id: "d-nosuch", kind: "dm", name: "nosuch" },
};

/** Texts for the rendering tables: each edge case of the markup. */
export const TRICKY_RENDERS: Array<{ name: string; text: string }> = [
  { name: "snake", text: "snake_case_name and _word_ and a*b and c*d" },
  { name: "nested", text: "*bold _italic ~gone~_* and `code *not bold*`" },
  { name: "link", text: "See https://www.example.com/a/b?x=1&y=2. Then (https://example.org/x)!" },
  { name: "fences", text: "```\nconst a = 1;\n```\nafter ``` open" },
  { name: "lists", text: "1. a\n1. b\n1. c\n3. x\n- a\n1. b" },
  { name: "quote", text: "> quoted *words*\nplain line\n\nafter a blank" },
  { name: "mentions", text: "<@u-ana> <@u-me> <@u-gone> <!here> <!channel> <@constructor>" },
  { name: "channels", text: "#General #random #nosuch #Design" },
  { name: "emoji", text: ":thumbsup: :bv-fire: :nosuch: :bv-nosuch: :bv-Fire:" },
  { name: "message-links", text: "velmo://message/ws-1/m-2 velmo://message/ws-other/m-3 velmo://message/ws-1/m-2/" },
  { name: "astral", text: "𝒜_b_ 🚀 _🚀_ ~𝟘~" },
];

/** Texts that try to become markup, code or navigation. */
export const HOSTILE_TEXTS: Array<{ name: string; text: string; literal?: boolean }> = [
  { name: "script", text: "<script>window.__pwned=1</script>", literal: true },
  { name: "img-onerror", text: '<img src=x onerror="window.__pwned=1">', literal: true },
  { name: "svg-onload", text: "<svg onload=window.__pwned=1><a xlink:href=javascript:alert(1)>", literal: true },
  { name: "javascript-url", text: "javascript:window.__pwned=1 and JAVASCRIPT:alert(1)", literal: true },
  { name: "data-url", text: "data:text/html,<script>window.__pwned=1</script>", literal: true },
  { name: "anchor", text: '<a href="javascript:window.__pwned=1" onclick="window.__pwned=1">click</a>', literal: true },
  { name: "url-quotes", text: "https://example.com/\"><img src=x onerror=window.__pwned=1>'\"" },
  { name: "url-attr", text: "https://example.com/a'onmouseover='window.__pwned=1' https://e.example/\"onfocus=\"x" },
  { name: "entities", text: "&lt;b&gt;bold&lt;/b&gt; &amp; &#x3C;script&#x3E; &quot;", literal: true },
  { name: "bidi", text: "\u202Egnp.exe\u202C and \u2066isolated\u2069 \u200F", literal: true },
  { name: "inherited", text: "<@__proto__> <@constructor> #constructor #__proto__ :constructor: :__proto__: :hasOwnProperty:" },
  { name: "style", text: '<style>*{display:none}</style><div style="position:fixed">', literal: true },
];

const LIMIT = 25_000;
const run = (unit: string) => unit.repeat(Math.floor(LIMIT / unit.length)).slice(0, LIMIT);

/** 25,000-unit runs of markup characters: each must render, none may hang. */
export const HOSTILE_RUNS: Array<{ name: string; text: string }> = [
  { name: "stars", text: run("*") },
  { name: "underscores", text: run("_") },
  { name: "a-underscores", text: run("_a") },
  { name: "backquotes", text: run("`") },
  { name: "fences", text: run("```\n") },
  { name: "tokens-open", text: run("<@") },
  { name: "tokens", text: run("<@x>") },
  { name: "links", text: run("http://") },
  { name: "link-dots", text: "https://a" + run(".").slice(9) },
  { name: "tildes", text: run("~a") },
  { name: "hashes", text: run("#a ") },
  { name: "colons", text: run(":") },
  { name: "shortcodes", text: run(":bv-fire:") },
  { name: "quotes", text: run("> \n") },
  { name: "list", text: run("- \n1. ") },
  { name: "message-links", text: run("velmo://message/a/b ") },
];
