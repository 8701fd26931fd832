import { describe, expect, it } from "vitest";
import { CSV_ROWS, csvRows } from "./csv";

describe("csvRows", () => {
  it.each([
    ["name,size\r\nA,1\n\nB,2\n", [["name", "size"], ["A", "1"], ["B", "2"]]],
    ['"Smith, Jo",3', [['"Smith', ' Jo"', "3"]]],
    ["a,,b,", [["a", "", "b", ""]]],
    ["", []],
    ["\n\r\n", []],
  ])("%j", (text, rows) => {
    expect(csvRows(text)).toEqual(rows);
  });

  it("keeps the first 200 rows of 500", () => {
    const text = Array.from({ length: 500 }, (_, i) => `row${i},x`).join("\n");
    const rows = csvRows(text);
    expect(rows).toHaveLength(CSV_ROWS);
    expect(rows[199]).toEqual(["row199", "x"]);
  });
});
