import { describe, expect, it } from "vitest";
import { mergeClasses } from "./classes";

describe("mergeClasses", () => {
  it.each([
    [["a", "b"], "a b"],
    [["a", false, null, undefined, "", 0, "b"], "a b"],
    [[["a", ["b", { c: true, d: false }]]], "a b c"],
    [[{ on: 1, off: 0 }, "  spaced   out "], "on spaced out"],
    [["u-gap-2", "u-gap-4"], "u-gap-4"],
    [["u-gap-2 x", "y u-gap-4"], "x y u-gap-4"],
    [["u-text-muted", "u-text-acc"], "u-text-acc"],
    [["u-p-2", "u-gap-2"], "u-p-2 u-gap-2"],
    [["hover:u-p-2", "u-p-4"], "hover:u-p-2 u-p-4"],
    [["dup", "dup"], "dup"],
  ])("%j → %j", (input, expected) => {
    expect(mergeClasses(...(input as Parameters<typeof mergeClasses>))).toBe(expected);
  });
});
