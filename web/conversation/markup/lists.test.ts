import { describe, expect, it } from "vitest";
import { continueListPrefix, groupListLines, parseListLine, removeTrailingEmptyItem, toggleList } from "./lists";

describe("parseListLine", () => {
  it.each([
    ["- a", { indent: "", bullet: "-", number: null, content: "a" }],
    ["  * b", { indent: "  ", bullet: "*", number: null, content: "b" }],
    ["• c", { indent: "", bullet: "•", number: null, content: "c" }],
    ["12. d", { indent: "", bullet: null, number: 12, content: "d" }],
    ["999.  e", { indent: "", bullet: null, number: 999, content: " e" }],
    ["-\tf", { indent: "", bullet: "-", number: null, content: "f" }],
    ["- ", { indent: "", bullet: "-", number: null, content: "" }],
    ["1000. x", null],
    ["-x", null],
    ["1.x", null],
    ["plain", null],
    ["", null],
  ])("%j", (line, expected) => {
    expect(parseListLine(line)).toEqual(expected);
  });
});

describe("continueListPrefix", () => {
  it.each([
    ["  - a", "  - "],
    ["• a", "• "],
    ["9. a", "10. "],
    ["\t999. a", "\t1000. "],
  ])("%j", (line, expected) => {
    expect(continueListPrefix(parseListLine(line)!)).toBe(expected);
  });
});

describe("toggleList", () => {
  it.each([
    // Bullets on "a" and "- b", then off again.
    ["a\n- b", 0, 5, "bullet", { text: "- a\n- b", start: 0, end: 7 }],
    ["- a\n- b", 0, 7, "bullet", { text: "a\nb", start: 0, end: 3 }],
    ["x\na\nb\nc\ny", 2, 7, "number", { text: "x\n1. a\n2. b\n3. c\ny", start: 2, end: 16 }],
    // Not all numbered yet: every line gets a fresh number.
    ["1. a\nb", 0, 6, "number", { text: "1. a\n2. b", start: 0, end: 9 }],
    // Switching kind replaces the markers and keeps the indent.
    ["- a\n  * b", 0, 9, "number", { text: "1. a\n2.   b", start: 0, end: 11 }],
    // A selection that ends at a line start does not take that line.
    ["a\nb\nc", 0, 4, "bullet", { text: "- a\n- b\nc", start: 0, end: 7 }],
    // A caret alone takes its line; a leading empty line is its own line.
    ["one\ntwo", 5, 5, "bullet", { text: "one\n- two", start: 4, end: 9 }],
    ["\nx", 0, 0, "bullet", { text: "- \nx", start: 0, end: 2 }],
  ] as const)("%j %i-%i %s", (text, start, end, kind, expected) => {
    expect(toggleList(text, start, end, kind)).toEqual(expected);
  });

  it("removes only when every line is of the asked kind", () => {
    const once = toggleList("- a\nb\n- c", 0, 9, "bullet");
    expect(once.text).toBe("- a\n- b\n- c");
    expect(toggleList(once.text, once.start, once.end, "bullet").text).toBe("a\nb\nc");
  });
});

describe("groupListLines", () => {
  it("numbers runs from their start and splits kinds", () => {
    expect(groupListLines(["1. a", "1. b", "1. c"])).toEqual([{ kind: "ol", start: 1, items: ["a", "b", "c"] }]);
    expect(groupListLines(["3. x"])).toEqual([{ kind: "ol", start: 3, items: ["x"] }]);
    expect(groupListLines(["- a", "1. b", "  * c", "• d", "text", "- e"])).toEqual([
      { kind: "ul", start: 1, items: ["a"] },
      { kind: "ol", start: 1, items: ["b"] },
      { kind: "ul", start: 1, items: ["c", "d"] },
      { kind: "line", line: "text" },
      { kind: "ul", start: 1, items: ["e"] },
    ]);
  });
});

describe("removeTrailingEmptyItem", () => {
  it.each([
    ["- a\n- ", "- a"],
    ["1. a\n2. ", "1. a"],
    ["a\n\t  • ", "a"],
    ["- a\n- b", "- a\n- b"],
    ["- ", "- "],
    ["a\n-  ", "a\n-  "],
    ["a\n1000. ", "a\n1000. "],
  ])("%j", (text, expected) => {
    expect(removeTrailingEmptyItem(text)).toBe(expected);
  });
});
