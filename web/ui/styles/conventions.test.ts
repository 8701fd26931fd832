// The style sheet's own rules (lint.mjs), checked over every sheet in the
// source; the build's test runs the same lint over the sheet it ships.

import { describe, expect, it } from "vitest";
import { colourLiterals, foreignColours, foreignFocusMarks, lintSheet, misnamedClasses, roundedCorners, sourceSheets, unknownStates } from "./lint.mjs";

const SHEETS = sourceSheets(decodeURIComponent(new URL("../../", import.meta.url).pathname));

describe("the style sheet's conventions", () => {
  it("finds the sheets", () => {
    const names = SHEETS.map(([name]) => name);
    expect(names).toEqual(expect.arrayContaining(["prefs/updates.css", "conversation/markup/markup.css", "ui/styles/frame.css"]));
    expect(SHEETS.every(([, css]) => css.length > 0)).toBe(true);
    expect(names.some((name) => name.includes("node_modules"))).toBe(false);
  });

  it.each(SHEETS)("%s keeps every convention", (_name, css) => {
    expect(lintSheet(css)).toEqual({ classes: [], states: [], corners: [], colours: [], focus: [] });
  });

  it("takes the frame's one focus mark, or none, on focus", () => {
    const sheet = `
      :where(.hud-doc) :focus-visible { outline: 2px solid var(--hud-acc); outline-offset: -1px }
      .bv-a:focus-visible { outline: none; border-color: var(--hud-acc) } .bv-b:focus-visible{outline:0}
      [data-slot="button"]:focus-visible { outline: 1px solid var(--ring); outline-offset: 2px }
      .bv-c:focus { outline-style: auto } .bv-d:hover { outline: 1px dotted red }`;
    expect(foreignFocusMarks(sheet)).toEqual([
      '[data-slot="button"]:focus-visible { outline: 1px solid var(--ring) }',
      '[data-slot="button"]:focus-visible { outline-offset: 2px }',
      ".bv-c:focus { outline-style: auto }",
    ]);
  });

  it("finds rounded corners however they are written", () => {
    expect(roundedCorners(".bv-a { border-radius: 4px; } .bv-b { border-top-left-radius: 50% }")).toEqual([
      "border-radius: 4px",
      "border-top-left-radius: 50%",
    ]);
    expect(roundedCorners(".bv-a{border-radius:0!important}.bv-b{border-radius:0px}@media (x){.bv-c{border-radius:0 0}}")).toEqual([]);
    expect(roundedCorners("@media (min-width: 1px) { .bv-a { border-radius: 2px } }")).toEqual(["border-radius: 2px"]);
  });

  it("finds classes that are not component parts, and states written as classes", () => {
    expect(misnamedClasses(".bv-row.active, .hud-meta .is-open > .bv-x { color: red }")).toEqual(["active", "is-open"]);
    expect(misnamedClasses('.bv-row[data-active] { width: 1.5px } .hud { top: 0.5em } .bv-a[title="x.y"] {}')).toEqual([]);
    expect(misnamedClasses("@keyframes bv-x { 50.5% { opacity: 0.2 } } .rdp-day, .t-mono {}")).toEqual([]);
  });

  it("takes only the client's own state attributes", () => {
    expect(unknownStates('.bv-row[data-unread], .bv-msg[data-pending="failed"], [data-slot="card"] {}')).toEqual([]);
    expect(unknownStates(".bv-row[data-selected-row], .bv-x[data-online] {}")).toEqual(["data-selected-row", "data-online"]);
  });

  it("reads colour literals in every spelling", () => {
    expect(colourLiterals("0 0 0 1px #FFF, inset 0 1px #00000038")).toEqual(["ffffff", "000000"]);
    expect(colourLiterals("rgb(0 0 0 / 0.18) linear-gradient(red, hsl(0 50% 50%))")).toEqual([
      "000000",
      "hsl(0 50% 50%)",
      "ff0000",
    ]);
    expect(colourLiterals('url("#id") var(--hud-acc) transparent currentColor')).toEqual([]);
  });

  it("takes colours from the tokens and the named literals only", () => {
    const sheet = `
      :root { --background: #f2f1ea; --warning: #b8320f }
      .bv-a { color: var(--foreground); background: color-mix(in srgb, #ffd92e 7%, transparent) }
      .bv-b { box-shadow: 0 18px 50px #00000059; border-color: #ffffff1a }
      .bv-c { color: #123456 } .bv-d { --tint: #abcdef } .bv-e { background: tomato }`;
    expect(foreignColours(sheet)).toEqual([".bv-c { color: #123456 }", ".bv-d { --tint: #abcdef }", ".bv-e { background: tomato }"]);
    expect(foreignColours('.bv-a::before { content: "red #123" } .bv-b { font-family: Navy }')).toEqual([]);
  });
});
