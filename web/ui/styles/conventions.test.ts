// The style sheet's own rules, checked over every sheet the client ships:
// square corners, component classes named "bv-" (frame parts "hud-"), and
// states as data- attributes rather than classes.

import { describe, expect, it } from "vitest";

const raw = import.meta.glob<string>(["../../**/*.css", "!../../node_modules/**", "!../../dist/**"], {
  query: "?raw",
  import: "default",
  eager: true,
});

const withoutComments = (css: string) => css.replace(/\/\*[\s\S]*?\*\//g, "");
const SHEETS = Object.entries(raw).map(([file, css]) => ({
  name: file.replace(/^(\.\.\/)+/, ""),
  css: withoutComments(css),
}));

// Selectors only: what stands before each "{".
function selectors(css: string): string[] {
  return [...css.matchAll(/([^{};]+)\{/g)]
    .map((m) => m[1].trim())
    .filter((s) => !s.startsWith("@"));
}

// Classes that are not ours to name: the date picker's own, and the
// typography helpers and sibling marker of the design system.
const FOREIGN = [/^rdp-/, /^t-(mono|display|label|nums)$/, /^peer$/, /^rec$/];

function misnamedClasses(css: string): string[] {
  const bad = new Set<string>();
  for (const selector of selectors(css))
    for (const m of selector.matchAll(/\.(-?[_a-zA-Z][\w-]*)/g)) {
      const name = m[1];
      if (/^(bv|hud)-/.test(name) || name === "hud") continue;
      if (FOREIGN.some((re) => re.test(name))) continue;
      bad.add(name);
    }
  return [...bad];
}

function roundedRules(css: string): string[] {
  return [...css.matchAll(/border(?:-[a-z]+)*-radius\s*:\s*([^;}]+)/g)]
    .map((m) => m[1].trim())
    .filter((value) => !/^0(px)?(\s*!important)?$/.test(value));
}

describe("the style sheet's conventions", () => {
  it("finds the sheets", () => {
    const names = SHEETS.map((s) => s.name);
    expect(names).toEqual(expect.arrayContaining(["prefs/updates.css", "conversation/markup/markup.css"]));
    expect(names.some((name) => name.endsWith("frame.css"))).toBe(true);
    expect(names.some((name) => name.includes("node_modules"))).toBe(false);
  });

  it.each(SHEETS.map((s) => [s.name, s.css]))("%s: square corners only", (_name, css) => {
    expect(roundedRules(css)).toEqual([]);
  });

  it.each(SHEETS.map((s) => [s.name, s.css]))("%s: classes are bv- or hud- parts", (_name, css) => {
    expect(misnamedClasses(css)).toEqual([]);
  });

  it("catches what it is for", () => {
    expect(roundedRules(".bv-a { border-radius: 4px; } .bv-b { border-top-left-radius: 50% }")).toEqual([
      "4px",
      "50%",
    ]);
    expect(roundedRules(".bv-a { border-radius: 0 !important; } .bv-b { border-radius: 0px }")).toEqual([]);
    expect(misnamedClasses(".bv-row.active, .hud-meta .is-open > .bv-x { color: red }")).toEqual([
      "active",
      "is-open",
    ]);
    expect(misnamedClasses('.bv-row[data-active] { width: 1.5px } .hud { top: 0.5em }')).toEqual([]);
  });
});
