import { describe, expect, it } from "vitest";
import { codeBlockAround, codeTool, inCodeBlock, listTool, wrapSelection, type Edit } from "./edits";
import { writeMarked } from "./testing/marked";

const shown = (edit: Edit | null) => (edit ? writeMarked(edit) : null);

describe("inCodeBlock", () => {
  it.each<[string, string, number, boolean]>([
    ["after an opening fence", "```\nx", 5, true],
    ["right after the fence", "```", 3, true],
    ["before it", "a\n```\nx", 1, false],
    ["after a closed block", "```\nx\n```\ny", 11, false],
    ["inside the second block", "```a```\n```\nb", 13, true],
    ["a fence in the middle of a line opens none", "see ```x", 8, false],
    ["an offset past the end reads the whole text", "```\nx", 99, true],
  ])("%s", (_, text, offset, expected) => {
    expect(inCodeBlock(text, offset)).toBe(expected);
  });
});

describe("formatting tools", () => {
  it("wraps a selection and moves it with its text", () => {
    expect(shown(wrapSelection("a bc d", 2, 4, "~"))).toBe("a ~|bc|~ d");
  });

  it.each<[string, string, number, number, string]>([
    ["an empty text", "", 0, 0, "```\n|\n```"],
    ["after text, trailing spaces dropped", "see  \t", 6, 6, "see\n```\n|\n```"],
    ["around lines", "a\nx\ny\nb", 2, 5, "a\n```\nx\ny|\n```\nb"],
    ["before text on the same line", "ab", 1, 1, "a\n```\n|\n```\nb"],
    ["on an empty line", "a\n\nb", 2, 2, "a\n```\n|\n```\nb"],
  ])("makes a code block: %s", (_, text, a, b, expected) => {
    expect(shown(codeBlockAround(text, a, b))).toBe(expected);
  });

  it.each<[string, string, number, number, string | null]>([
    ["a selection on one line becomes inline code", "run npm test now", 4, 12, "run `|npm test|` now"],
    ["nothing selected makes a block", "x", 1, 1, "x\n```\n|\n```"],
    ["several lines make a block", "a\nb", 0, 3, "```\na\nb|\n```"],
    ["nothing inside a block", "```\nx", 5, 5, null],
  ])("the Code tool: %s", (_, text, start, end, expected) => {
    expect(shown(codeTool(text, start, end))).toBe(expected);
  });

  it.each<[string, string, number, number, "bullet" | "number", string | null]>([
    ["bullets the caret's line", "a\nb", 2, 2, "bullet", "a\n- b|"],
    ["numbers the selected lines", "a\nb", 0, 3, "number", "1. a\n2. b|"],
    ["takes bullets off again", "- a\n- b", 0, 7, "bullet", "a\nb|"],
    ["nothing inside a code block", "```\na", 5, 5, "bullet", null],
    ["nothing across a fence", "a\n```\nb\n```", 0, 11, "bullet", null],
  ])("the list tools: %s", (_, text, start, end, kind, expected) => {
    expect(shown(listTool(text, start, end, kind))).toBe(expected);
  });
});
