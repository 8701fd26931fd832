// Cutting texts for notifications and toasts without splitting a character.

const ELLIPSIS = "…";

function graphemes(text: string): string[] {
  if (typeof Intl !== "undefined" && typeof Intl.Segmenter === "function") {
    return Array.from(new Intl.Segmenter(undefined, { granularity: "grapheme" }).segment(text), (s) => s.segment);
  }
  // Without segmentation, code points at least never split a surrogate pair.
  return Array.from(text);
}

/** The text cut to its first n user-perceived characters, trailing blanks removed and "…" added; unchanged when short enough. */
export function clipGraphemes(text: string, n: number): string {
  const parts = graphemes(text);
  if (parts.length <= n) return text;
  return parts.slice(0, n).join("").trimEnd() + ELLIPSIS;
}

/** The text's first n code points: never ends inside a surrogate pair. */
export function clipCodePoints(text: string, n: number): string {
  const points = Array.from(text);
  return points.length <= n ? text : points.slice(0, n).join("");
}
