import { describe, expect, it } from "vitest";
import { MAX_NESTING, evaluateExpression, tokenizeExpression, trailingCalculation } from "./calculator";

const answer = (text: string) => trailingCalculation(text)?.answer ?? null;

describe("trailingCalculation", () => {
  it.each([
    ["12 + 30 =", "42"],
    ["1,234.5 * 2 =", "2,469"],
    ["10 + 5% =", "10.05"],
    ["-50% =", "-0.5"],
    ["1/3 =", "0.333333"],
    ["2/3=  ", "0.666667"],
    ["I paid 12 x 3 =", "36"],
    ["12 × 3 − 6 ÷ 2 =", "33"],
    ["(2 + 3) * 4 =", "20"],
    ["−(2 + 3) =", "-5"],
    ["1000 * 1000 =", "1,000,000"],
    ["0.1 + 0.2 =", "0.3"],
    ["-3 * 0 =", "0"],
    ["first line 1 + 1 =\nnow 2 + 2 =", "4"],
    ["the price was 4,5 and now 3 + 4 =", "7"],
    [`${"words ".repeat(5000)}7 * 6 =`, "42"],
  ])("%j offers %j", (text, offered) => {
    expect(answer(text)).toBe(offered);
  });

  it.each([
    ["no equals sign", "12 + 30"],
    ["a division by zero", "7 / 0 ="],
    ["a number alone", "42 ="],
    ["a date", "2024-01-05 ="],
    ["a telephone number", "555-1234 ="],
    ["a dashed number group", "1-800-555 ="],
    ["a comma group of two digits", "1,23 + 1 ="],
    ["numbers glued to a word", "a12 + 3 ="],
    ["an earlier line's sum", "1 + 1 =\nthanks"],
    ["an equals sign on a line of its own", "1 + 1\n="],
    ["a sum cut off by the 200-character window", `(${"1 + ".repeat(60)}1) =`],
    ["an empty text", ""],
  ])("offers nothing for %s", (_, text) => {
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

  it.each([
    ["constructor =", null],
    ["alert(1) =", null],
    ["__proto__ + 1 =", null],
    ["toString() + 1 =", null],
    // "x" is a times sign, so no hexadecimal: 0 × 10 + 1.
    ["0x10 + 1 =", "1"],
    ["1e3 + 1 =", null],
    ["2 ** 3 =", null],
    ["5 % 3 =", null],
    ["１２ + ３ =", null],
    ["2 + ３ =", null],
    ["(1 + 2 =", null],
    ["1 + 2) =", null],
    ["Infinity * 2 =", null],
    ["NaN + 1 =", null],
    ["1; 2 + 2 =", "4"],
    ["9".repeat(400) + " * 9 =", null],
    [`${"(".repeat(MAX_NESTING)}1 + 1${")".repeat(MAX_NESTING)} =`, "2"],
    [`${"(".repeat(MAX_NESTING + 1)}1 + 1${")".repeat(MAX_NESTING + 1)} =`, null],
  ])("hostile %j gives %j", (text, offered) => {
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
