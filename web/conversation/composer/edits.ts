// Edits the composer makes to its text: wrapping a selection in a mark,
// building code blocks and toggling lists. Each takes the text and the
// selection's offsets and gives the new text with the new selection.
import { toggleList } from "../markup/lists";

export const FENCE = "```";

export type Edit = { text: string; start: number; end: number };

/** Whether an offset lies inside a code block: an odd number of fences before it, the last one starting a line. */
export function inCodeBlock(text: string, offset: number): boolean {
  const before = text.slice(0, Math.max(0, offset));
  let count = 0;
  let last = -1;
  for (let at = before.indexOf(FENCE); at !== -1; at = before.indexOf(FENCE, at + FENCE.length)) {
    count += 1;
    last = at;
  }
  return count % 2 === 1 && (last === 0 || before[last - 1] === "\n");
}

/** Puts the mark before and after the selection; the selection moves with its text. */
export function wrapSelection(text: string, start: number, end: number, mark: string): Edit {
  return {
    text: text.slice(0, start) + mark + text.slice(start, end) + mark + text.slice(end),
    start: start + mark.length,
    end: end + mark.length,
  };
}

/** A code block around the range a..b, on lines of its own, with the caret after the enclosed text. */
export function codeBlockAround(text: string, a: number, b: number): Edit {
  const before = text.slice(0, a).replace(/[ \t]+$/, "");
  const selected = text.slice(a, b);
  const after = text.slice(b);
  const head = before + (before === "" || before.endsWith("\n") ? "" : "\n") + FENCE + "\n";
  const tail = "\n" + FENCE + (after === "" || after.startsWith("\n") ? "" : "\n");
  const caret = head.length + selected.length;
  return { text: head + selected + tail + after, start: caret, end: caret };
}

/** The Code tool: inline code for a selection on one line, else a code block; nothing inside a block. */
export function codeTool(text: string, start: number, end: number): Edit | null {
  if (inCodeBlock(text, start)) return null;
  const selected = text.slice(start, end);
  if (selected !== "" && !selected.includes("\n")) return wrapSelection(text, start, end, "`");
  return codeBlockAround(text, start, end);
}

/** The list tools; nothing inside a code block or across a fence. The caret goes to the changed block's end. */
export function listTool(text: string, start: number, end: number, kind: "bullet" | "number"): Edit | null {
  if (inCodeBlock(text, start) || text.slice(start, end).includes(FENCE)) return null;
  const changed = toggleList(text, start, end, kind);
  return { text: changed.text, start: changed.end, end: changed.end };
}
