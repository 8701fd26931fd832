// The text preview's table: a plain split, with no quoting rules.

/** The most rows the preview shows. */
export const CSV_ROWS = 200;

/** Lines (at "\r\n" or "\n", empty ones dropped), the first 200, each split at every ",". */
export function csvRows(text: string, limit: number = CSV_ROWS): string[][] {
  const rows: string[][] = [];
  for (const line of text.split(/\r?\n/)) {
    if (line === "") continue;
    rows.push(line.split(","));
    if (rows.length >= limit) break;
  }
  return rows;
}
