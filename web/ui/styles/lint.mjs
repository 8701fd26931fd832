// The style sheet's conventions, checked over the sheet the client ships
// (and, in the unit tests, over every source sheet):
// - component classes are "bv-" parts, frame parts "hud-"; primitives are
//   keyed on data-slot;
// - state is a data- attribute from the client's own vocabulary, never a class;
// - colours come from the design tokens; the only literals are the few the
//   frame look and the brand name;
// - every corner is square;
// - a focused control shows the frame's one focus mark.
// Plain JavaScript so that the build's test can run it with node alone:
//   node lint.mjs <file or folder>...

import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";

// Classes that are not ours to name: the date picker's own, the typography
// helpers and sibling marker of the design system, the eyebrow's rec mark.
const FOREIGN_CLASSES = [/^rdp-/, /^t-(mono|display|label|nums)$/, /^peer$/, /^rec$/];

// Attributes a selector may key on. States and kinds of the client's
// components; the document's own (ground, palette, density, drag); the
// primitives' slots and variants and what their libraries set; the toaster's
// and the date picker's own markers.
const STATES = `active unread muted on mine open pending failed phase kind level live playing busy new current
  compact editing flash pinned jumbo quiet over ending dnd away hot down
  fmt code tall settled me mark tail speaking saved rows option lit inside head full existing error ended
  empty done day closed checked video notify-state wide opener`;
const DOCUMENT = "theme palette density dragging";
const PRIMITIVES = `slot variant size hud surface state highlighted disabled placeholder inset spacing side align
  orientation selected value`;
const FOREIGN_ATTRIBUTES = `sonner-toaster sonner-toast type icon description close-button button title content
  today outside selected-single range-start range-middle range-end focused hidden`;
export const DATA_ATTRIBUTES = new Set(
  [STATES, DOCUMENT, PRIMITIVES, FOREIGN_ATTRIBUTES].flatMap((list) => list.split(/\s+/).filter(Boolean)),
);

// Design tokens: their declarations hold the palettes' values.
const TOKENS = new Set(
  `background foreground card card-foreground popover popover-foreground primary primary-foreground secondary
  secondary-foreground accent accent-foreground muted muted-foreground destructive border input ring warning
  hud-display hud-mono hud-text hud-acc hud-hot hud-line hud-grid hud-glow hud-lift hud-plate hud-plate-ink
  hud-plate-hi hud-plate-lo bv-scale bv-sidebar-w`
    .split(/\s+/)
    .filter(Boolean)
    .map((name) => "--" + name),
);

// The colour literals the look names (at any opacity): white and black; the
// plate's gradient ends; the overlay, the sign-in panel and the toasts; the
// toast kinds; the avatar level frames on both grounds; the default plate and
// its ink, the blue of the sign-in panel's second glow; the logo's colours.
export const LITERALS = new Set(
  `ffffff 000000 ffe873 e2b600 050608 111216 f1f2f4 1a1c21 f4efe6 ff5a2c ffab2e
  d08b4f 9a5522 c9d1d9 6c7680 ffd92e b88a00 ffaa00 f5b800 8fe6f2 0f7c8a 5fd4e6 35b4c4
  141200 5cc8ff 1e1a14 b8320f f5c518 ff6a4d`
    .split(/\s+/)
    .filter(Boolean),
);

// Named colours a sheet (or a minifier) might write; any other word is not a colour.
const NAMED = {
  white: "ffffff",
  black: "000000",
  red: "ff0000",
  green: "008000",
  blue: "0000ff",
  yellow: "ffff00",
  orange: "ffa500",
  purple: "800080",
  pink: "ffc0cb",
  gray: "808080",
  grey: "808080",
  silver: "c0c0c0",
  navy: "000080",
  teal: "008080",
  maroon: "800000",
  olive: "808000",
  lime: "00ff00",
  aqua: "00ffff",
  cyan: "00ffff",
  fuchsia: "ff00ff",
  magenta: "ff00ff",
  gold: "ffd700",
  tomato: "ff6347",
  wheat: "f5deb3",
  tan: "d2b48c",
  coral: "ff7f50",
  crimson: "dc143c",
  salmon: "fa8072",
  khaki: "f0e68c",
  indigo: "4b0082",
  violet: "ee82ee",
  brown: "a52a2a",
  beige: "f5f5dc",
  ivory: "fffff0",
  snow: "fffafa",
  linen: "faf0e6",
};

export const stripComments = (css) => css.replace(/\/\*[\s\S]*?\*\//g, "");

/** Every innermost rule: its prelude (selector, keyframe step or at-rule) and its declarations. */
export function rules(css) {
  const out = [];
  for (const m of stripComments(css).matchAll(/([^{}]*)\{([^{}]*)\}/g)) {
    const prelude = m[1].trim();
    const declarations = [];
    // Values may hold quoted texts with ";" in them: split outside quotes.
    for (const d of m[2].match(/(?:[^;"']|"[^"]*"|'[^']*')+/g) ?? []) {
      const colon = d.indexOf(":");
      if (colon < 0) continue;
      declarations.push({ property: d.slice(0, colon).trim().toLowerCase(), value: d.slice(colon + 1).trim() });
    }
    out.push({ prelude, declarations });
  }
  return out;
}

const isSelector = (prelude) => prelude && !prelude.startsWith("@") && !/^(from|to|[\d.]+%)(\s*,\s*(from|to|[\d.]+%))*$/.test(prelude);

// Selectors without their quoted attribute values and pseudo-class arguments kept.
const unquoted = (selector) => selector.replace(/"[^"]*"|'[^']*'/g, '""');

export function misnamedClasses(css) {
  const bad = new Set();
  for (const { prelude } of rules(css)) {
    if (!isSelector(prelude)) continue;
    for (const m of unquoted(prelude).matchAll(/\.(-?[_a-zA-Z][\w-]*)/g)) {
      const name = m[1];
      if (/^(bv|hud)-/.test(name) || name === "hud") continue;
      if (FOREIGN_CLASSES.some((re) => re.test(name))) continue;
      bad.add(name);
    }
  }
  return [...bad];
}

export function unknownStates(css) {
  const bad = new Set();
  for (const { prelude } of rules(css)) {
    if (!isSelector(prelude)) continue;
    for (const m of unquoted(prelude).matchAll(/\[\s*data-([\w-]+)/g)) if (!DATA_ATTRIBUTES.has(m[1])) bad.add("data-" + m[1]);
    // Other attributes are the elements' own (type, role, aria-), or the
    // libraries' markers, which carry no "data-" and are not states of ours.
  }
  return [...bad];
}

export function roundedCorners(css) {
  const bad = [];
  for (const { declarations } of rules(css))
    for (const { property, value } of declarations)
      if (/^border(-[a-z]+)*-radius$/.test(property) && !/^0(px|%)?(\s+0(px|%)?)*(\s*!important)?$/.test(value))
        bad.push(`${property}: ${value}`);
  return bad;
}

function hexBase(hex) {
  const h = hex.toLowerCase();
  if (h.length === 3 || h.length === 4) return [...h.slice(0, 3)].map((c) => c + c).join("");
  return h.slice(0, 6);
}

const channel = (v) => (v.endsWith("%") ? Math.round(parseFloat(v) * 2.55) : Math.round(parseFloat(v)));
const toHex = (n) => Math.max(0, Math.min(255, n)).toString(16).padStart(2, "0");

/** The colour literals of a value, each as six hex digits (or its text when it cannot be read). */
export function colourLiterals(value) {
  const found = [];
  const text = value.replace(/url\([^)]*\)/g, "url()").replace(/"[^"]*"|'[^']*'/g, '""');
  for (const m of text.matchAll(/#([0-9a-fA-F]{3,8})\b/g)) {
    if ([3, 4, 6, 8].includes(m[1].length)) found.push(hexBase(m[1]));
  }
  for (const m of text.matchAll(/\b(rgba?|hsla?|hwb|lab|lch|oklab|oklch)\(([^)]*)\)/g)) {
    const parts = m[2].split(/[\s,/]+/).filter(Boolean);
    if (m[1].startsWith("rgb") && parts.length >= 3 && parts.slice(0, 3).every((p) => /^[\d.]+%?$/.test(p)))
      found.push(parts.slice(0, 3).map((p) => toHex(channel(p))).join(""));
    else found.push(m[0]);
  }
  for (const m of text.toLowerCase().matchAll(/(?<![\w-])([a-z]+)(?![\w-])/g)) if (m[1] in NAMED) found.push(NAMED[m[1]]);
  return found;
}

export function foreignColours(css) {
  const bad = new Set();
  for (const { prelude, declarations } of rules(css))
    for (const { property, value } of declarations) {
      if (TOKENS.has(property)) continue;
      // Font names and counters may hold words that name colours.
      if (/^(font|font-family|content|counter-|grid-template-areas|grid-area|animation-name|transition-property|will-change)/.test(property))
        continue;
      for (const colour of colourLiterals(value)) if (!LITERALS.has(colour)) bad.add(`${prelude} { ${property}: ${value} }`);
    }
  return [...bad];
}

// The frame's one focus mark: an outline 2 px wide in the accent (inside
// the toaster, in a toast's own colours), set 1 px into the control; or none
// where a control shows its focus its own way (a field's border, a fill).
const FOCUS_COLOUR = String.raw`(var\(--hud-acc\)|var\(--kind\)|#f4efe6)`;
const FOCUS_MARK = {
  outline: new RegExp(String.raw`^(none|0|2px solid ${FOCUS_COLOUR})$`),
  "outline-offset": /^-1px$/,
  "outline-color": new RegExp(`^${FOCUS_COLOUR}$`),
};

/** Focus rules that draw another outline than the frame's mark. */
export function foreignFocusMarks(css) {
  const bad = [];
  for (const { prelude, declarations } of rules(css)) {
    if (!isSelector(prelude) || !prelude.includes(":focus")) continue;
    for (const { property, value } of declarations) {
      if (!property.startsWith("outline")) continue;
      const mark = FOCUS_MARK[property];
      if (!mark?.test(value.replace(/\s*!important$/, "").replace(/\s+/g, " ").trim())) bad.push(`${prelude} { ${property}: ${value} }`);
    }
  }
  return bad;
}

/** Every breach of a sheet, by rule. */
export function lintSheet(css) {
  return {
    classes: misnamedClasses(css),
    states: unknownStates(css),
    corners: roundedCorners(css),
    colours: foreignColours(css),
    focus: foreignFocusMarks(css),
  };
}

/**
 * The client's own sheets under a folder, by their path from it: not those
 * of the libraries, the build or the demo pages. The unit test reads them
 * here, as its runner hands a sheet imported as text over empty.
 */
export function sourceSheets(root) {
  return readdirSync(root, { recursive: true })
    .map(String)
    .filter((name) => name.endsWith(".css") && !/(^|\/)(node_modules|dist|demo)\//.test(name))
    .sort()
    .map((name) => [name, readFileSync(path.join(root, name), "utf8")]);
}

function sheetsUnder(target) {
  if (!statSync(target).isDirectory()) return [target];
  return readdirSync(target, { recursive: true })
    .map((name) => path.join(target, String(name)))
    .filter((file) => file.endsWith(".css") && statSync(file).isFile());
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const files = process.argv.slice(2).flatMap(sheetsUnder);
  if (!files.length) {
    console.error("no style sheet found");
    process.exit(1);
  }
  let breaches = 0;
  for (const file of files) {
    for (const [rule, found] of Object.entries(lintSheet(readFileSync(file, "utf8"))))
      for (const item of found) {
        breaches++;
        console.error(`${file}: ${rule}: ${item}`);
      }
  }
  console.log(`${files.length} sheet(s), ${breaches} breach(es)`);
  process.exit(breaches ? 1 : 0);
}
