// The calculator's cases, shared by the unit tests and the test page that
// runs them again in the real web view, under the page's own policy.
import { MAX_NESTING } from "../calculator";

/** A text and the answer offered for it. */
export const OFFERS: ReadonlyArray<readonly [string, string]> = [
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
];

/** Texts that offer nothing, each with a name. */
export const OFFERS_NOTHING: ReadonlyArray<readonly [string, string]> = [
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
];

/** Hostile texts: each offers nothing or the answer given. */
export const HOSTILE: ReadonlyArray<readonly [string, string | null]> = [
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
];
