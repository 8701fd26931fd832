// Texts with their selection written in: "|" marks the caret, two of them a
// selection, as the tables of the composer's edits and keys write them.

export type Marked = { text: string; start: number; end: number };

export function parseMarked(marked: string): Marked {
  const start = marked.indexOf("|");
  const rest = marked.slice(0, start) + marked.slice(start + 1);
  const second = rest.indexOf("|");
  if (second === -1) return { text: rest, start, end: start };
  return { text: rest.slice(0, second) + rest.slice(second + 1), start, end: second };
}

export function writeMarked({ text, start, end }: Marked): string {
  if (start === end) return text.slice(0, start) + "|" + text.slice(start);
  return text.slice(0, start) + "|" + text.slice(start, end) + "|" + text.slice(end);
}
