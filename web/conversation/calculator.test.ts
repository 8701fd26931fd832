import { describe, expect, it } from "vitest";
import { MAX_NESTING, evaluateExpression, tokenizeExpression, trailingCalculation } from "./calculator";
import { HOSTILE, OFFERS, OFFERS_NOTHING } from "./testing/calculatorCases";

const answer = (text: string) => trailingCalculation(text)?.answer ?? null;

describe("trailingCalculation", () => {
  it.each(OFFERS)("%j offers %j", (text, offered) => {
    expect(answer(text)).toBe(offered);
  });

  it.each(OFFERS_NOTHING)("offers nothing for %s", (_, text) => {
    expect(trailingCalculation(text)).toBeNull();
  });

  it.each([
    ["a number", `Total: 1234567${" + 1".repeat(48)} =`],
    ["a sum between its terms", `${"1 + ".repeat(50)}1 =`],
  ])("offers nothing when the 200-character window cuts %s of a longer line", (_, text) => {
    expect(text.length).toBeGreaterThan(200);
    expect(trailingCalculation(text)).toBeNull();
  });

  it("reads a 200-character last line whole", () => {
    expect(answer(`earlier\n1 + 1${" ".repeat(194)}=`)).toBe("2");
  });

  it.each(HOSTILE)("hostile %j gives %j", (text, offered) => {
    expect(answer(text)).toBe(offered);
  });
});

describe("tokenizeExpression", () => {
  it.each([
    ["1,234,567.25 + 2", [1234567.25, "+", 2]],
    ["12,345", [12345]],
    ["3x4X5×6", [3, "*", 4, "*", 5, "*", 6]],
    ["8÷2−1", [8, "/", 2, "-", 1]],
    ["(50%)", ["(", 50, "%", ")"]],
    ["  7 ", [7]],
    ["", []],
  ])("%j", (text, tokens) => {
    const read = tokenizeExpression(text)?.map((t) => (t.kind === "number" ? t.value : t.operator));
    expect(read).toEqual(tokens);
  });

  it.each(["1,23", "1,2345", "1234,567", ".5", "1.", "1e3", "2^3", "a", "１", "$5"])("%j is no expression", (text) => {
    expect(tokenizeExpression(text)).toBeNull();
  });
});

describe("evaluateExpression", () => {
  it.each([
    ["1 + 2 * 3", 7],
    ["(1 + 2) * 3", 9],
    ["10 - 4 - 3", 3],
    ["64 / 4 / 2", 8],
    ["- - 2", 2],
    ["+-+2", -2],
    ["200%%", 0.02],
    ["-(3)%", -0.03],
    ["10 + 5%", 10.05],
  ])("%j is %d", (text, value) => {
    expect(evaluateExpression(text)).toBeCloseTo(value, 12);
  });

  it.each(["", "1 +", "* 2", "()", "(1", "1)", "2 3", "2(3)", "4 / (2 - 2)", "0 / 0", "1 % 2"])(
    "%j gives nothing",
    (text) => {
      expect(evaluateExpression(text)).toBeNull();
    },
  );

  it("gives nothing past the nesting cap, never overflowing the stack", () => {
    expect(evaluateExpression("-".repeat(MAX_NESTING) + "1")).toBe(1);
    expect(evaluateExpression("-".repeat(MAX_NESTING + 1) + "1")).toBeNull();
    expect(evaluateExpression("(".repeat(100_000) + "1" + ")".repeat(100_000))).toBeNull();
    expect(evaluateExpression("-".repeat(100_000) + "1")).toBeNull();
  });

  it("gives nothing for a result that is not finite", () => {
    expect(evaluateExpression("9".repeat(200) + " * " + "9".repeat(200))).toBeNull();
  });
});
