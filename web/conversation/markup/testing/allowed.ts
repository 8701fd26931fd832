// What rendered message text may hold: the elements and attributes of the
// markup, the icons and the custom emoji. Anything else came from the text.

export const ALLOWED_ELEMENTS = new Set([
  "span", "strong", "em", "s", "code", "a", "button", "mark", "br", "ul", "ol", "li",
  "blockquote", "div", "pre", "img", "canvas", "svg", "path", "circle", "rect", "line", "polyline",
]);

export const ALLOWED_ATTRIBUTES = new Set([
  "class", "href", "title", "rel", "type", "start", "role", "tabindex", "alt", "src", "width", "height",
  "draggable", "style", "aria-label", "aria-hidden", "data-me", "data-done", "data-playing", "data-failed",
  "xmlns", "viewbox", "fill", "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin",
  "d", "x", "y", "x1", "x2", "y1", "y2", "cx", "cy", "r", "rx", "ry", "points",
]);

/** Every element or attribute under root that is not part of the markup, as "tag" or "tag@attribute". */
export function strayMarkup(root: Element): string[] {
  const stray: string[] = [];
  for (const el of root.querySelectorAll("*")) {
    const tag = el.tagName.toLowerCase();
    if (!ALLOWED_ELEMENTS.has(tag)) stray.push(tag);
    for (const attr of el.attributes) {
      const name = attr.name.toLowerCase();
      if (!ALLOWED_ATTRIBUTES.has(name)) stray.push(tag + "@" + name);
      else if (name === "src" && !attr.value.startsWith("/emoji/")) stray.push(tag + "@src=" + attr.value);
      else if (name === "style" && !el.classList.contains("bv-brask-emoji")) stray.push(tag + "@style");
    }
  }
  return stray;
}
