// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { isCanonical, positionOfOffset, renderRichText, richText, textOffsetOf } from "./richText";

/** The rendering in short: <b>…</b> a run, {…} a mark, (…) a picture's token, ⏎ the tail break. */
function shape(node: Node): string {
  let out = "";
  for (const child of node.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) {
      out += (child as Text).data;
      continue;
    }
    const el = child as HTMLElement;
    if (el.hasAttribute("data-mark")) out += "{" + shape(el) + "}";
    else if (el.dataset.fmt) out += `<${el.dataset.fmt}>${shape(el)}</${el.dataset.fmt}>`;
    else if (el.nodeName === "IMG") out += "(" + el.getAttribute("data-code") + ")";
    else if (el.nodeName === "BR" && el.hasAttribute("data-tail")) out += "⏎";
    else out += "?" + el.nodeName;
  }
  return out;
}

function rendered(text: string): HTMLDivElement {
  const el = document.createElement("div");
  renderRichText(el, text);
  return el;
}

function html(markup: string): HTMLDivElement {
  const el = document.createElement("div");
  el.innerHTML = markup;
  return el;
}

const RENDERS: Array<[name: string, text: string, shape: string]> = [
  ["plain", "just words", "just words"],
  ["empty", "", ""],
  ["bold", "a *bold* b", "a <b>{*}bold{*}</b> b"],
  ["italic between spaces", "so _very_ nice", "so <i>{_}very{_}</i> nice"],
  ["underscores inside words", "snake_case_name stays", "snake_case_name stays"],
  ["italic after a word", "x_y_ _z_", "x_y_ <i>{_}z{_}</i>"],
  ["strike", "~gone~", "<s>{~}gone{~}</s>"],
  ["inline code keeps its content plain", "`a *b* :bv-fire:`", "<code>{`}a *b* :bv-fire:{`}</code>"],
  ["runs never span lines", "*a\nb* ~c", "*a\nb* ~c"],
  ["emoji inside a run", "*:bv-fire:*", "<b>{*}(:bv-fire:){*}</b>"],
  ["known and unknown emoji", ":bv-fire: and :bv-nosuch: :bv-Fire:", "(:bv-fire:) and :bv-nosuch: :bv-Fire:"],
  ["neighbouring pictures", ":bv-fire::bv-lol:", "(:bv-fire:)(:bv-lol:)"],
  ["closed fence", "x\n```\ncode *no*\n```\ny", "x\n<pre>{```}\ncode *no*\n{```}</pre>\ny"],
  ["unclosed fence takes the rest", "x ```js\nopen *still code*", "x <pre>{```}js\nopen *still code*</pre>"],
  ["shortest first", "```a``` *b* ```c```", "<pre>{```}a{```}</pre> <b>{*}b{*}</b> <pre>{```}c{```}</pre>"],
  ["empty closed block", "``````", "<pre>{```}{```}</pre>"],
  ["a lone fence", "```", "<pre>{```}</pre>"],
  ["four back-quotes", "````", "<pre>{```}`</pre>"],
  ["trailing newline", "line\n", "line\n⏎"],
  ["only a newline", "\n", "\n⏎"],
  ["newline after a block", "```\nx\n```\n", "<pre>{```}\nx\n{```}</pre>\n⏎"],
  ["markup-like text stays text", '<img src=x onerror="alert(1)"> &amp; <b>', '<img src=x onerror="alert(1)"> &amp; <b>'],
];

describe("renderRichText", () => {
  it.each(RENDERS)("%s", (_, text, expected) => {
    const el = rendered(text);
    expect(shape(el)).toBe(expected);
    expect(richText(el)).toBe(text);
    expect(isCanonical(el, text)).toBe(true);
  });

  it("gives runs, marks, pictures and the tail break their attributes", () => {
    const el = rendered("*a* :bv-fire: ```x```\n");
    const run = el.querySelector("[data-fmt=b]")!;
    expect(run.className).toBe("bv-fmt bv-fmt-b");
    expect(run.firstElementChild!.className).toBe("bv-fmt-mark");
    expect(run.firstElementChild!.getAttribute("data-mark")).toBe("");
    expect(el.querySelector("[data-fmt=pre]")!.className).toBe("bv-fmt bv-fmt-pre");
    const img = el.querySelector("img")!;
    expect([img.getAttribute("src"), img.alt, img.dataset.code, img.className, img.getAttribute("draggable")]).toEqual([
      "/emoji/fire.png",
      ":bv-fire:",
      ":bv-fire:",
      "bv-ce-emoji",
      "false",
    ]);
    expect(el.lastElementChild!.outerHTML).toBe('<br data-tail="">');
  });

  it("replaces what was there", () => {
    const el = html("<div>old</div><b>x</b>");
    renderRichText(el, "new");
    expect(el.innerHTML).toBe("new");
  });

  it("gives a long mixed text back unchanged", () => {
    const text = "*a _b_ ~c~ `d` :bv-fire:* ".repeat(200) + "```\n" + "x\n".repeat(200);
    expect(richText(rendered(text))).toBe(text);
  });
});

describe("isCanonical", () => {
  it.each([
    ["typed text in a plain node", "ab", "ab"],
    ["a closing mark just typed", "*ab*", "*ab*"],
    ["a run with a mark deleted", '<span data-fmt="b" class="bv-fmt bv-fmt-b"><span data-mark="" class="bv-fmt-mark">*</span>ab</span>', "*ab"],
    ["a block the web view inserted", "a<div>b</div>", "a\nb"],
    ["a token completed in text", "x :bv-fire:", "x :bv-fire:"],
  ])("%s is not canonical", (_, markup, text) => {
    const el = html(markup);
    expect(richText(el)).toBe(text);
    expect(isCanonical(el, text)).toBe(text === "ab");
  });

  it("does not care how the text is split into nodes", () => {
    const el = document.createElement("div");
    el.append("a", "b", "c");
    expect(isCanonical(el, "abc")).toBe(true);
  });
});

describe("richText of what the web view leaves behind", () => {
  it.each([
    ["a block after text starts a line", "a<div>b</div>", "a\nb"],
    ["blocks in a row", "<div>a</div><div>b</div>", "a\nb"],
    ["a block after a newline adds none", "a\n<div>b</div>", "a\nb"],
    ["a plain break", "a<br>b", "a\nb"],
    ["the break left when everything was deleted", "<br>", ""],
    ["a last break shows no line of its own", "a<br>", "a"],
    ["after a newline it only shows the empty line", "a\n<br>", "a\n"],
    ["two last breaks", "a<br><br>", "a\n"],
    ["a last break inside a block", "a<div>b<br></div>", "a\nb"],
    ["the tail break gives nothing", 'a\n<br data-tail="">', "a\n"],
    ["a styled span is inline", 'a<span style="font-weight: 700">b</span>c', "abc"],
    ["zero-width spaces go", "a\u200Bb", "ab"],
    ["a picture without its code gives its alt", 'x<img alt=":bv-lol:">', "x:bv-lol:"],
    ["a picture with neither gives nothing", "x<img>y", "xy"],
  ])("%s", (_, markup, text) => {
    expect(richText(html(markup))).toBe(text);
  });
});

describe("caret offsets", () => {
  /** Every offset through position and back: inside a token lands after its picture. */
  function roundTrips(text: string): number[] {
    const el = rendered(text);
    return Array.from({ length: text.length + 1 }, (_, i) => {
      const p = positionOfOffset(el, i);
      return textOffsetOf(el, p.node, p.offset);
    });
  }

  it.each([
    ["plain", "abc"],
    ["runs", "a *b* _c_ ~d~ `e`"],
    ["fences", "x\n```\ncode\n```\ny"],
    ["unclosed fence", "```js\nx"],
    ["tail break", "a\n"],
  ])("%s: every offset comes back", (_, text) => {
    expect(roundTrips(text)).toEqual(Array.from({ length: text.length + 1 }, (_, i) => i));
  });

  it("never stands inside a picture's token", () => {
    // "a " then the 9-character token, then " b".
    expect(roundTrips("a :bv-fire: b")).toEqual([0, 1, 2, 11, 11, 11, 11, 11, 11, 11, 11, 11, 12, 13]);
  });

  it("puts the caret before a picture at its start and after it at its end", () => {
    const el = rendered(":bv-fire::bv-lol:");
    expect(positionOfOffset(el, 0)).toEqual({ node: el, offset: 0 });
    expect(positionOfOffset(el, 4)).toEqual({ node: el, offset: 1 });
    expect(positionOfOffset(el, 9)).toEqual({ node: el, offset: 1 });
    expect(positionOfOffset(el, 10)).toEqual({ node: el, offset: 2 });
    expect(positionOfOffset(el, 18)).toEqual({ node: el, offset: 2 });
  });

  it("puts a picture in a run's caret inside the run", () => {
    const el = rendered("*:bv-fire:*");
    const run = el.firstChild!;
    expect(positionOfOffset(el, 10)).toEqual({ node: run, offset: 2 });
  });

  it("ends before the tail break, which counts nothing", () => {
    const el = rendered("ab\n");
    const tailIndex = el.childNodes.length - 1;
    expect(positionOfOffset(el, 3)).toEqual({ node: el.firstChild, offset: 3 });
    expect(positionOfOffset(el, 99)).toEqual({ node: el, offset: tailIndex });
    expect(textOffsetOf(el, el, tailIndex + 1)).toBe(3);
  });

  it("reads positions between elements and inside text", () => {
    const el = rendered("a *b* c");
    const run = el.childNodes[1];
    expect(textOffsetOf(el, el, 1)).toBe(2);
    expect(textOffsetOf(el, el, 2)).toBe(5);
    expect(textOffsetOf(el, run, 1)).toBe(3);
    expect(textOffsetOf(el, run.childNodes[1], 1)).toBe(4);
    expect(textOffsetOf(el, el.lastChild!, 2)).toBe(7);
  });

  it("answers the total for a position that is never reached", () => {
    const el = rendered("abc");
    expect(textOffsetOf(el, document.createTextNode("x"), 0)).toBe(3);
  });

  it("skips zero-width spaces both ways", () => {
    const el = html("a\u200Bbc");
    expect(textOffsetOf(el, el.firstChild!, 3)).toBe(2);
    expect(positionOfOffset(el, 2)).toEqual({ node: el.firstChild, offset: 3 });
  });

  it("counts a foreign block's line start", () => {
    const el = html("a<div>b</div>");
    const inner = el.childNodes[1].firstChild!;
    expect(textOffsetOf(el, inner, 0)).toBe(2);
    expect(positionOfOffset(el, 2)).toEqual({ node: inner, offset: 0 });
    expect(positionOfOffset(el, 1)).toEqual({ node: el.firstChild, offset: 1 });
  });

  it("reads a position after a last break as the end", () => {
    const el = html("a<br>");
    expect(textOffsetOf(el, el, 2)).toBe(1);
    expect(positionOfOffset(el, 1)).toEqual({ node: el.firstChild, offset: 1 });
  });

  it("clamps an offset below zero to the start", () => {
    const el = rendered("ab");
    expect(positionOfOffset(el, -3)).toEqual({ node: el.firstChild, offset: 0 });
  });
});
