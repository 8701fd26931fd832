import { describe, expect, it } from "vitest";
import { mergeClasses } from "./classes";

describe("mergeClasses", () => {
  it.each([
    [["a", "b"], "a b"],
    [["a", false, null, undefined, "", 0, "b"], "a b"],
    [[["a", ["b", { c: true, d: false }]]], "a b c"],
    [[{ on: 1, off: 0 }, "  spaced   out "], "on spaced out"],
    [["bv-ui-button", "bv-ui-button mine"], "bv-ui-button mine"],
  ])("%j → %j", (input, expected) => {
    expect(mergeClasses(...(input as Parameters<typeof mergeClasses>))).toBe(expected);
  });
});
