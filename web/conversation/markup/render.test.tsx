import { cleanup, fireEvent, render } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../../core/host", () => ({ openExternal: vi.fn(async () => {}) }));

import { openExternal } from "../../core/host";
import { highlightTerms, INLINE_MARKUP_RE, renderInline, renderMessageText, type RenderOptions } from "./render";
import {
  HOSTILE_RUNS,
  HOSTILE_TEXTS,
  RENDER_CHANNELS,
  RENDER_ME,
  RENDER_PEOPLE,
  TRICKY_RENDERS,
} from "./testing/tables";
import { strayMarkup } from "./testing/allowed";

const base: RenderOptions = { me: RENDER_ME, people: RENDER_PEOPLE, channels: RENDER_CHANNELS };

function show(text: string, options: Partial<RenderOptions> = {}) {
  return render(<div>{renderMessageText(text, { ...base, ...options })}</div>).container.firstElementChild!;
}

function shape(el: Element): string {
  // Tag names and classes of each child element, in order, text as "·".
  return [...el.childNodes]
    .map((n) => (n.nodeType === 3 ? "·" : (n as Element).tagName.toLowerCase() + ((n as Element).className ? "." + (n as Element).getAttribute("class") : "")))
    .join(" ");
}

const tricky = (name: string) => TRICKY_RENDERS.find((t) => t.name === name)!.text;

beforeEach(() => vi.mocked(openExternal).mockClear());
afterEach(cleanup);

describe("inline markup", () => {
  it.each([
    ["`a *b*`", "code.bv-code", "a *b*"],
    ["*bold*", "strong", "bold"],
    ["_it_", "em", "it"],
    ["~gone~", "s", "gone"],
    ["<!here>", "span.bv-mention", "@here"],
    ["<@u-ana>", "span.bv-mention", "@Ana Lima"],
    ["<@u-gone>", "span.bv-mention", "@someone"],
    ["#general", "span.bv-mention", "#general"],
    [":bv-fire:", "span.bv-brask-emoji bv-brask-emoji-inline", ""],
  ])("%j renders as %s", (text, element, inner) => {
    const el = show(text);
    expect(shape(el)).toBe("span");
    const span = el.firstElementChild!;
    const [tag, cls] = element.split(".");
    const child = span.firstElementChild!;
    expect(child.tagName.toLowerCase()).toBe(tag);
    if (cls) expect(child.getAttribute("class")).toBe(cls);
    if (inner) expect(child.textContent).toBe(inner);
  });

  it("keeps italics off inside words and finds bold between words", () => {
    const el = show(tricky("snake"));
    expect(el.querySelectorAll("em")).toHaveLength(1);
    expect(el.querySelector("em")!.textContent).toBe("word");
    expect(el.querySelector("strong")!.textContent).toBe("b and c");
    expect(el.textContent).toBe("snake_case_name and word and ab and cd");
  });

  it("renders bold, italic and strike-through again inside, but never inside code", () => {
    const el = show(tricky("nested"));
    expect(el.querySelector("strong > em > s")!.textContent).toBe("gone");
    expect(el.querySelector("code")!.textContent).toBe("code *not bold*");
  });

  it("takes italics on Unicode letters and digits as word characters", () => {
    const el = show("𝒜_b_ é_x_ 1_2_ _ok_ \\_no_ _b_𝒜");
    expect([...el.querySelectorAll("em")].map((e) => e.textContent)).toEqual(["ok"]);
    expect(show("_🚀_ (_x_)").querySelectorAll("em")).toHaveLength(2);
  });

  it("links a URL without its closing punctuation and reads it short", () => {
    const el = show(tricky("link"));
    const links = [...el.querySelectorAll("a.bv-link")];
    expect(links.map((a) => a.getAttribute("href"))).toEqual(["https://www.example.com/a/b?x=1&y=2", "https://example.org/x"]);
    expect(links[0].getAttribute("title")).toBe("https://www.example.com/a/b?x=1&y=2");
    expect(links[0].textContent).toBe("example.com/a/…?x=…");
    expect(links[0].querySelector("svg")).not.toBeNull();
    expect(el.textContent).toContain("?x=…. Then (example.org/x)!");
    expect(show("HTTPS://EXAMPLE.COM/Z").querySelector("a")!.getAttribute("href")).toBe("HTTPS://EXAMPLE.COM/Z");
  });

  it("hands a clicked link to the system and keeps the web view where it is", () => {
    const a = show("go https://example.com/x").querySelector("a")!;
    const notCancelled = fireEvent.click(a);
    expect(notCancelled).toBe(false);
    expect(openExternal).toHaveBeenCalledWith("https://example.com/x");
  });

  it("marks own mentions and makes people buttons when they can be opened", () => {
    const onPerson = vi.fn();
    const el = show(tricky("mentions"), { onPerson });
    const buttons = [...el.querySelectorAll("button.bv-mention")];
    expect(buttons.map((b) => [b.textContent, b.hasAttribute("data-me")])).toEqual([
      ["@Ana Lima", false],
      ["@Mia Reader", true],
      ["@someone", false],
      ["@someone", false],
    ]);
    const groups = [...el.querySelectorAll("span.bv-mention")];
    expect(groups.map((g) => [g.textContent, g.hasAttribute("data-me")])).toEqual([
      ["@here", true],
      ["@channel", true],
    ]);
    fireEvent.click(buttons[0]);
    expect(onPerson).toHaveBeenCalledWith("u-ana");
    fireEvent.click(buttons[3]);
    expect(onPerson).toHaveBeenLastCalledWith("constructor");
  });

  it("links known channels by their lower-case name only", () => {
    const onChannel = vi.fn();
    const el = show(tricky("channels"), { onChannel });
    const buttons = [...el.querySelectorAll("button.bv-mention")];
    expect(buttons.map((b) => b.textContent)).toEqual(["#general", "#random", "#design"]);
    expect(el.textContent).toBe("#general #random #nosuch #design");
    fireEvent.click(buttons[2]);
    expect(onChannel).toHaveBeenCalledWith("c-design");
  });

  it("animates known custom emoji, converts known shortcodes and leaves the rest", () => {
    const el = show(tricky("emoji"));
    const emoji = el.querySelectorAll(".bv-brask-emoji-inline");
    expect(emoji).toHaveLength(1);
    expect(emoji[0].querySelector("img")!.getAttribute("src")).toBe("/emoji/fire.png");
    expect(el.textContent).toBe("👍  :nosuch: :bv-nosuch: :bv-Fire:");
  });

  it("shows the text's custom emoji at the size asked, else at their own", () => {
    const sizes = (options: Partial<RenderOptions>) =>
      [...show(":bv-fire: and :bv-lol:", options).querySelectorAll(".bv-brask-emoji-inline img")].map((i) => i.getAttribute("width"));
    expect(sizes({})).toEqual(["22", "22"]);
    expect(sizes({ emojiSize: 56 })).toEqual(["56", "56"]);
  });

  it("opens message links with both ids, only with a handler, never with a trailing slash", () => {
    const onMessage = vi.fn();
    const el = show(tricky("message-links"), { onMessage });
    const buttons = [...el.querySelectorAll("button.bv-msg-link")];
    expect(buttons).toHaveLength(2);
    expect(buttons[0].getAttribute("class")).toBe("bv-link bv-msg-link");
    expect(buttons[0].getAttribute("title")).toBe("velmo://message/ws-1/m-2");
    expect(buttons[0].textContent).toBe("Message");
    fireEvent.click(buttons[1]);
    expect(onMessage).toHaveBeenCalledWith("m-3", "ws-other");
    expect(el.textContent!.endsWith(" velmo://message/ws-1/m-2/")).toBe(true);
    expect(show(tricky("message-links")).querySelector("button")).toBeNull();
    const long = "velmo://message/ws/" + "m".repeat(65);
    expect(show(long, { onMessage }).querySelector("button")).toBeNull();
    expect(show("VELMO://MESSAGE/ws/m", { onMessage }).querySelector("button")).toBeNull();
    // "ſ" and the Kelvin sign are no ASCII letters, whatever case folding says.
    expect(show("velmo://message/ws/\u017F \u212A", { onMessage }).querySelector("button")).toBeNull();
    expect(show("httpſ://example.com").querySelector("a")).toBeNull();
  });

  it("shares no pattern state between walks, nested or not", () => {
    INLINE_MARKUP_RE.lastIndex = 5;
    INLINE_MARKUP_RE.exec("*a* *b* *c*");
    const nodes = renderInline("*x _y_* and *z*", base, "k");
    const el = render(<div>{nodes}</div>).container;
    expect([...el.querySelectorAll("strong")].map((s) => s.textContent)).toEqual(["x y", "z"]);
    expect(el.querySelector("strong em")!.textContent).toBe("y");
  });
});

describe("highlightTerms", () => {
  it("marks every occurrence of any word, case-insensitively, escaping pattern characters", () => {
    const el = render(<div>{highlightTerms("a.b (x) A.B a*b axb", "a.b (x) [ ", "h")}</div>).container;
    expect([...el.querySelectorAll("mark.bv-hit")].map((m) => m.textContent)).toEqual(["a.b", "(x)", "A.B"]);
    expect(el.textContent).toBe("a.b (x) A.B a*b axb");
  });

  it("marks plain text only, and the inside of bold, italic and strike-through", () => {
    const el = show("deploy `deploy` *deploy* https://deploy.example #deploy", { highlight: "deploy" });
    expect(el.querySelectorAll("mark")).toHaveLength(2);
    expect(el.querySelector("strong mark")).not.toBeNull();
  });
});

describe("renderMessageText", () => {
  it("shows the first fence pair as code and an odd fence as text", () => {
    const el = show(tricky("fences"));
    expect(el.querySelector(".bv-pre")!.textContent).toBe("const a = 1;");
    expect(el.querySelectorAll(".bv-pre-wrap")).toHaveLength(1);
    expect(el.textContent).toContain("after ``` open");
    expect(show("a```b").textContent).toBe("a```b");
  });

  it("trims one newline around pieces and renders code inline in previews", () => {
    const el = show("before\n```\n\ncode\n\n```\nafter", { inline: true });
    expect(shape(el)).toBe("span code.bv-code span");
    expect(el.querySelector("code")!.textContent).toBe("\ncode\n");
  });

  it("numbers lists from the run's start and splits runs by kind", () => {
    const el = show(tricky("lists"));
    expect(shape(el)).toBe("ol.bv-list ul.bv-list ol.bv-list");
    const [first, last] = el.querySelectorAll("ol");
    expect(first.getAttribute("start")).toBe("1");
    expect([...first.querySelectorAll("li")].map((li) => li.textContent)).toEqual(["a", "b", "c", "x"]);
    expect(last.querySelectorAll("li")).toHaveLength(1);
    expect(show("3. x").querySelector("ol")!.getAttribute("start")).toBe("3");
  });

  it("writes list items as lines in previews", () => {
    const el = show("- a\n- b\n3. c\n3. d", { inline: true });
    expect([...el.querySelectorAll(".bv-list-line")].map((s) => s.textContent)).toEqual(["• a", "• b", "3. c", "4. d"]);
  });

  it("quotes lines and breaks only between plain lines", () => {
    const el = show(tricky("quote"));
    expect(shape(el)).toBe("blockquote.bv-quote span br span br span");
    expect(el.querySelector("blockquote strong")!.textContent).toBe("words");
    expect(shape(show("a\n- b\nc"))).toBe("span ul.bv-list span");
  });

  it("renders nothing for no text", () => {
    expect(renderMessageText(null, base)).toEqual([]);
    expect(renderMessageText("", base)).toEqual([]);
  });
});

describe("hostile texts", () => {
  it.each(HOSTILE_TEXTS)("$name adds nothing beyond the allowed markup", ({ text, literal }) => {
    const onMessage = vi.fn();
    const el = show(text, { onMessage, onPerson: vi.fn(), onChannel: vi.fn() });
    expect(strayMarkup(el)).toEqual([]);
    for (const a of el.querySelectorAll("a")) {
      const href = a.getAttribute("href")!;
      expect(href).toMatch(/^https?:\/\//i);
      expect(text).toContain(href);
    }
    if (literal) expect(el.textContent).toBe(text);
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
  });

  // Thousands of elements: rendered to static markup, which the DOM parses
  // faster than it mounts them; still seconds for the longest under jsdom.
  it.each(HOSTILE_RUNS)("a 25,000-unit run of $name renders", { timeout: 60_000 }, ({ text }) => {
    expect(text.length).toBeLessThanOrEqual(25_000);
    const html = renderToStaticMarkup(<div>{renderMessageText(text, { ...base, onMessage: vi.fn() })}</div>);
    const template = document.createElement("template");
    template.innerHTML = html;
    expect(strayMarkup(template.content.firstElementChild!)).toEqual([]);
  });
});
