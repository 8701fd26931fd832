// Message text against HTML-escaping the same texts in the same run: the
// outgoing conversion with 200 and 2,000 known people, rendering stored texts
// to static markup, and 25,000-unit adversarial texts.
import { createElement, Fragment } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { decodeMentions, plainMessageText } from "../../web/conversation/markup/mentions";
import { outgoingText } from "../../web/conversation/markup/outgoing";
import { renderMessageText, type RenderOptions } from "../../web/conversation/markup/render";
import { HOSTILE_RUNS } from "../../web/conversation/markup/testing/tables";

// A small deterministic generator, so every run measures the same texts.
let seed = 0x9e3779b9;
function random(): number {
  seed ^= seed << 13;
  seed ^= seed >>> 17;
  seed ^= seed << 5;
  return (seed >>> 0) / 4294967296;
}
const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)];

const SYLLABLES = ["an", "bel", "cor", "da", "el", "fi", "gro", "ha", "is", "jo", "ka", "lu", "mi", "no", "or", "pe", "ra", "si", "tu", "vo"];
const word = (n: number) => Array.from({ length: n }, () => pick(SYLLABLES)).join("");
const cap = (s: string) => s[0].toUpperCase() + s.slice(1);

function makePeople(n: number) {
  return Array.from({ length: n }, (_, i) => ({ userId: "u-" + i, name: cap(word(2)) + " " + cap(word(2 + (i % 2))) }));
}

const WORDS = ["the", "build", "is", "green", "again", "ship", "it", "today", "after", "lunch", "review", "please", "thanks", "design", "looks", "great", "meeting", "moved", "to", "three"];

function typicalMessage(people: { name: string }[]): string {
  const parts: string[] = [];
  const n = 4 + Math.floor(random() * 20);
  for (let i = 0; i < n; i++) parts.push(pick(WORDS));
  const r = random();
  if (r < 0.25) parts.splice(1, 0, "@" + pick(people).name);
  else if (r < 0.3) parts.push("@here");
  if (random() < 0.15) parts.push(pick([":)", ":D", ";)", "<3"]));
  if (random() < 0.15) parts.push(pick([":thumbsup:", ":tada:", ":bv-fire:", ":eyes:"]));
  if (random() < 0.1) parts.push("https://example.com/docs/" + word(3) + "?ref=" + word(1));
  if (random() < 0.1) parts.push("*" + pick(WORDS) + "*", "_" + pick(WORDS) + "_");
  if (random() < 0.05) parts.push("`npm run " + pick(WORDS) + "`");
  if (random() < 0.05) parts.push("#general");
  let text = parts.join(" ");
  if (random() < 0.05) text += "\n- one\n- two\n- ";
  if (random() < 0.03) text += "\n```\nconst x = 1;\n```";
  return text;
}

const ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => ESCAPES[c]);

/** Median milliseconds of `rounds` runs of fn, after one warm-up. */
function time(fn: () => unknown, rounds = 5): number {
  fn();
  const runs: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const t = performance.now();
    fn();
    runs.push(performance.now() - t);
  }
  return runs.sort((a, b) => a - b)[Math.floor(rounds / 2)];
}

function row(name: string, ms: number, baseline: number) {
  console.log(`${name.padEnd(44)} ${ms.toFixed(1).padStart(9)} ms ${baseline.toFixed(2).padStart(8)} ms ${(ms / baseline).toFixed(1).padStart(8)}x`);
}

const people200 = makePeople(200);
const people2000 = makePeople(2000);
const written = Array.from({ length: 10_000 }, () => typicalMessage(people200));
const escapeAll = (texts: string[]) => () => texts.map(escapeHtml);

console.log(`${"markup".padEnd(44)} ${"time".padStart(12)} ${"escaping".padStart(11)} ${"ratio".padStart(9)}`);
const escapeWritten = time(escapeAll(written));
row("outgoing, 10,000 messages, 200 people", time(() => written.map((t) => outgoingText(t, people200))), escapeWritten);
row("outgoing, 10,000 messages, 2,000 people", time(() => written.map((t) => outgoingText(t, people2000))), escapeWritten);

const stored = written.map((t) => outgoingText(t, people200));
const map = Object.fromEntries(people200.map((p) => [p.userId, p]));
const options: RenderOptions = {
  me: "u-0",
  people: map,
  channels: { "c-general": { id: "c-general", kind: "channel", name: "general" } },
  onMessage: () => {},
  onPerson: () => {},
  onChannel: () => {},
};
const escapeStored = time(escapeAll(stored));
const toMarkup = (text: string) => renderToStaticMarkup(createElement(Fragment, null, ...renderMessageText(text, options)));
row("render to static markup, 10,000 stored", time(() => stored.map(toMarkup)), escapeStored);
row("edit box decoding, 10,000 stored", time(() => stored.map((t) => decodeMentions(t, map))), escapeStored);
row("plain text, 10,000 stored", time(() => stored.map((t) => plainMessageText(t, map))), escapeStored);

for (const { name, text } of HOSTILE_RUNS) {
  const baseline = time(() => escapeHtml(text), 9);
  row(`render 25,000 units: ${name}`, time(() => toMarkup(text), 3), baseline);
}
const adversarial = HOSTILE_RUNS.find((r) => r.name === "tokens-open")!.text;
row("outgoing 25,000 units: tokens-open", time(() => outgoingText(adversarial, people2000), 3), time(() => escapeHtml(adversarial), 9));
