// List lines: "- item", "* item", "• item" or "12. item", each optionally
// indented. The composer continues and toggles them; the views group them
// into runs and render each run as one list.

export type ListLine = {
  indent: string;
  bullet: "-" | "*" | "•" | null;
  number: number | null;
  content: string;
};

export type ListRun = { kind: "ul" | "ol"; start: number; items: string[] };
export type PlainLine = { kind: "line"; line: string };

// One whitespace character after the marker; the content may be empty or
// start with more spaces. Four-digit numbers are plain text.
const LIST_LINE_RE = /^(\s*)(?:([-*•])|(\d{1,3})\.)\s(.*)$/;

export function parseListLine(line: string): ListLine | null {
  const m = LIST_LINE_RE.exec(line);
  if (!m) return null;
  return {
    indent: m[1],
    bullet: (m[2] as ListLine["bullet"]) ?? null,
    number: m[3] === undefined ? null : Number(m[3]),
    content: m[4],
  };
}

/** The marker text that starts the item after this one. */
export function continueListPrefix(item: ListLine): string {
  return item.indent + (item.bullet !== null ? item.bullet + " " : (item.number ?? 0) + 1 + ". ");
}

/**
 * Turns the lines of a selection into list items of one kind, or back into
 * plain lines when every one already is such an item.
 */
export function toggleList(
  text: string,
  start: number,
  end: number,
  kind: "bullet" | "number",
): { text: string; start: number; end: number } {
  // A selection ending at the start of a line does not take that line.
  if (end > start && text[end - 1] === "\n") end -= 1;
  // (lastIndexOf clamps a negative start to 0, which would find a leading "\n".)
  const blockStart = start <= 0 ? 0 : text.lastIndexOf("\n", start - 1) + 1;
  const next = text.indexOf("\n", end);
  const blockEnd = next === -1 ? text.length : next;
  const lines = text.slice(blockStart, blockEnd).split("\n");
  const parsed = lines.map(parseListLine);
  const ofKind = (p: ListLine | null) => p !== null && (kind === "bullet" ? p.bullet !== null : p.number !== null);
  const unmarked = lines.map((line, i) => {
    const p = parsed[i];
    return p ? p.indent + p.content : line;
  });
  const block = parsed.every(ofKind)
    ? unmarked
    : unmarked.map((line, i) => (kind === "bullet" ? "- " : i + 1 + ". ") + line);
  const replaced = block.join("\n");
  return {
    text: text.slice(0, blockStart) + replaced + text.slice(blockEnd),
    start: blockStart,
    end: blockStart + replaced.length,
  };
}

/** Consecutive items of one kind form a run; indentation is not kept. */
export function groupListLines(lines: readonly string[]): Array<ListRun | PlainLine> {
  const out: Array<ListRun | PlainLine> = [];
  for (const line of lines) {
    const item = parseListLine(line);
    if (!item) {
      out.push({ kind: "line", line });
      continue;
    }
    const kind = item.bullet !== null ? "ul" : "ol";
    const last = out[out.length - 1];
    if (last && last.kind === kind) last.items.push(item.content);
    else out.push({ kind, start: item.number ?? 1, items: [item.content] });
  }
  return out;
}

// A final "\n", optional spaces or tabs, one marker and one space, at the
// very end: the empty item a continued list leaves behind.
const TRAILING_EMPTY_ITEM_RE = /\n[ \t]*(?:[-*•]|\d{1,3}\.) $/;

export function removeTrailingEmptyItem(text: string): string {
  return text.replace(TRAILING_EMPTY_ITEM_RE, "");
}
