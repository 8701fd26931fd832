// The page's policy has no 'unsafe-eval': code that turns text into code
// passes jsdom and fails in the program. No source of the client may do it.
import { describe, expect, it } from "vitest";

const sources = import.meta.glob<string>(["./**/*.{ts,tsx}", "!./**/*.test.{ts,tsx}", "!./node_modules/**", "!./dist/**"], {
  query: "?raw",
  import: "default",
  eager: true,
});

const CODE_FROM_TEXT: Array<[string, RegExp]> = [
  ["eval", /\beval\s*\(/],
  ["the Function constructor", /\bnew\s+Function\b|\bFunction\s*\(/],
  ["a timer given a text", /\bset(?:Timeout|Interval)\s*\(\s*["'`]/],
];

describe("client sources", () => {
  it("are found", () => {
    expect(Object.keys(sources)).toContain("./conversation/calculator.ts");
    expect(Object.keys(sources).some((path) => path.includes("node_modules"))).toBe(false);
  });

  it.each(CODE_FROM_TEXT)("never use %s", (_, pattern) => {
    const offenders = Object.entries(sources)
      .filter(([, text]) => pattern.test(text))
      .map(([path]) => path);
    expect(offenders).toEqual([]);
  });
});
