// The editable field's elements for a message text, the text of its
// elements, and caret positions between the two. The text is the truth: the
// elements only show it, with its delimiters dimmed and its custom emoji as
// pictures, so a text always comes back from its rendering unchanged.
import { emojiPicture, isCustomEmoji } from "../../ui/brand/emoji";
import { formatMatches } from "../markup/render";

const FENCE = "```";
const ZERO_WIDTH_SPACE = /\u200B/g;
const EMOJI_TOKEN_RE = /(:bv-[a-z]+:)/;

/** data-fmt of a formatted run, by its delimiter. */
const RUN_KIND: Readonly<Record<string, string>> = { "`": "code", "*": "b", _: "i", "~": "s" };

function span(doc: Document, fmt: string | null, text?: string): HTMLSpanElement {
  const el = doc.createElement("span");
  if (fmt === null) {
    el.setAttribute("data-mark", "");
    el.className = "bv-fmt-mark";
  } else {
    el.setAttribute("data-fmt", fmt);
    el.className = "bv-fmt bv-fmt-" + fmt;
  }
  if (text !== undefined) el.append(text);
  return el;
}

/** Plain text with the known custom emoji tokens as pictures; unknown tokens stay text. */
function appendEmojiStep(parent: Node, doc: Document, text: string): void {
  let pending = "";
  text.split(EMOJI_TOKEN_RE).forEach((part, i) => {
    const name = i % 2 === 1 ? part.slice(4, -1) : "";
    if (i % 2 === 0 || !isCustomEmoji(name)) {
      pending += part;
      return;
    }
    if (pending !== "") parent.appendChild(doc.createTextNode(pending));
    pending = "";
    const img = doc.createElement("img");
    img.setAttribute("src", emojiPicture(name));
    img.setAttribute("alt", part);
    img.setAttribute("data-code", part);
    img.className = "bv-ce-emoji";
    img.setAttribute("draggable", "false");
    parent.appendChild(img);
  });
  if (pending !== "") parent.appendChild(doc.createTextNode(pending));
}

function appendInlineStep(parent: Node, doc: Document, segment: string): void {
  let last = 0;
  for (const m of formatMatches(segment)) {
    if (m.index > last) appendEmojiStep(parent, doc, segment.slice(last, m.index));
    const mark = m[0][0];
    const run = span(doc, RUN_KIND[mark]);
    run.appendChild(span(doc, null, mark));
    const inner = m[0].slice(1, -1);
    if (mark === "`") run.append(inner);
    else appendEmojiStep(run, doc, inner);
    run.appendChild(span(doc, null, mark));
    parent.appendChild(run);
    last = m.index + m[0].length;
  }
  if (last < segment.length) appendEmojiStep(parent, doc, segment.slice(last));
}

function appendCodePanel(parent: Node, doc: Document, segment: string): void {
  const panel = span(doc, "pre");
  panel.appendChild(span(doc, null, FENCE));
  const closed = segment.length >= 2 * FENCE.length && segment.endsWith(FENCE);
  const code = segment.slice(FENCE.length, closed ? -FENCE.length : undefined);
  if (code !== "") panel.append(code);
  if (closed) panel.appendChild(span(doc, null, FENCE));
  parent.appendChild(panel);
}

/** Replaces the element's children by the rendering of a text. */
export function renderRichText(element: HTMLElement, text: string): void {
  const doc = element.ownerDocument;
  element.replaceChildren();
  let at = 0;
  while (at < text.length) {
    const open = text.indexOf(FENCE, at);
    if (open === -1) {
      appendInlineStep(element, doc, text.slice(at));
      break;
    }
    if (open > at) appendInlineStep(element, doc, text.slice(at, open));
    // Shortest first: the next fence closes, and without one the rest is code.
    const close = text.indexOf(FENCE, open + FENCE.length);
    const end = close === -1 ? text.length : close + FENCE.length;
    appendCodePanel(element, doc, text.slice(open, end));
    at = end;
  }
  if (text.endsWith("\n")) {
    const tail = doc.createElement("br");
    tail.setAttribute("data-tail", "");
    element.appendChild(tail);
  }
}

// Elements the web view may leave behind that start a line of their own.
// Inline ones (a styled span it keeps while typing) only hold text.
const BLOCKS = new Set([
  "ADDRESS", "ARTICLE", "ASIDE", "BLOCKQUOTE", "DD", "DIV", "DL", "DT", "FIGURE", "FOOTER", "FORM",
  "H1", "H2", "H3", "H4", "H5", "H6", "HEADER", "HR", "LI", "MAIN", "NAV", "OL", "P", "PRE", "SECTION",
  "TABLE", "TR", "UL",
]);

function isTail(node: Node): boolean {
  return node.nodeName === "BR" && (node as Element).hasAttribute("data-tail");
}

/** What a childless element gives: a picture its token, a break "\n", anything else nothing. */
function atomText(el: Element): string | null {
  if (el.nodeName === "IMG") return el.getAttribute("data-code") ?? el.getAttribute("alt") ?? "";
  if (el.nodeName === "BR") return isTail(el) ? "" : "\n";
  return null;
}

/** A foreign block starts a new line unless the text so far is empty or already ends one. */
function opensLine(el: Element, text: string): boolean {
  return BLOCKS.has(el.nodeName) && text !== "" && !text.endsWith("\n");
}

type Stop = { node: Node; offset: number; at: number | null };

/**
 * Serialises under root; when `stop` is given, notes the text length reached
 * at its position. A break with nothing after it shows no line of its own,
 * so it gives nothing, as the tail break does: the web view leaves one
 * behind when everything is deleted.
 */
function serialise(root: Node, stop: Stop | null): string {
  let text = "";
  let afterBreak = -1;
  const mark = (node: Node, offset: number) => {
    if (stop && stop.at === null && stop.node === node && stop.offset === offset) stop.at = text.length;
  };
  const visit = (node: Node) => {
    if (node.nodeType === Node.TEXT_NODE) {
      const data = (node as Text).data;
      if (stop && stop.at === null && stop.node === node) {
        stop.at = text.length + data.slice(0, stop.offset).replace(ZERO_WIDTH_SPACE, "").length;
      }
      text += data.replace(ZERO_WIDTH_SPACE, "");
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    const el = node as Element;
    const atom = atomText(el);
    if (atom !== null) {
      mark(el, 0);
      text += atom;
      if (el.nodeName === "BR" && atom !== "") afterBreak = text.length;
      return;
    }
    if (opensLine(el, text)) text += "\n";
    walkChildren(el);
  };
  const walkChildren = (parent: Node) => {
    const children = parent.childNodes;
    for (let i = 0; i < children.length; i++) {
      mark(parent, i);
      visit(children[i]);
    }
    mark(parent, children.length);
  };
  walkChildren(root);
  if (afterBreak === text.length) text = text.slice(0, -1);
  if (stop && stop.at !== null) stop.at = Math.min(stop.at, text.length);
  return text;
}

/** The text that the field's elements show. */
export function richText(element: Node): string {
  return serialise(element, null);
}

/** Whether the element holds exactly the rendering of the text. */
export function isCanonical(element: HTMLElement, text: string): boolean {
  const fresh = element.ownerDocument.createElement(element.nodeName);
  renderRichText(fresh, text);
  return fresh.innerHTML === element.innerHTML;
}

/** The text offset of a position (node and offset, as a selection gives it) under root. */
export function textOffsetOf(root: Node, node: Node, offset: number): number {
  const stop: Stop = { node, offset, at: null };
  const text = serialise(root, stop);
  return stop.at ?? text.length;
}

export type Position = { node: Node; offset: number };

function before(node: Node): Position {
  const parent = node.parentNode!;
  return { node: parent, offset: Array.prototype.indexOf.call(parent.childNodes, node) };
}

function after(node: Node): Position {
  const p = before(node);
  return { node: p.node, offset: p.offset + 1 };
}

/** The offset inside a text node's data at which `count` characters other than zero-width spaces lie before. */
function rawOffset(data: string, count: number): number {
  let seen = 0;
  for (let i = 0; i < data.length; i++) {
    if (seen === count) return i;
    if (data[i] !== "\u200B") seen += 1;
  }
  return data.length;
}

/**
 * The position for a text offset under root. A caret never stands inside a
 * picture's token: an offset inside one lands just after the picture.
 */
export function positionOfOffset(root: Node, offset: number): Position {
  let left = Math.max(0, offset);
  let text = "";
  const visit = (node: Node): Position | null => {
    if (node.nodeType === Node.TEXT_NODE) {
      const data = (node as Text).data;
      const clean = data.replace(ZERO_WIDTH_SPACE, "");
      if (clean.length >= left) return { node, offset: rawOffset(data, left) };
      left -= clean.length;
      text += clean;
      return null;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return null;
    const el = node as Element;
    const atom = atomText(el);
    if (atom !== null) {
      if (atom === "") return null;
      if (left === 0) return before(el);
      if (atom.length >= left) return after(el);
      left -= atom.length;
      text += atom;
      return null;
    }
    if (opensLine(el, text)) {
      if (left === 0) return before(el);
      left -= 1;
      text += "\n";
    }
    for (const child of el.childNodes) {
      const found = visit(child);
      if (found) return found;
    }
    return null;
  };
  for (const child of root.childNodes) {
    const found = visit(child);
    if (found) return found;
  }
  const last = root.lastChild;
  if (last && isTail(last)) return before(last);
  return { node: root, offset: root.childNodes.length };
}
