import { describe, expect, it } from "vitest";
import { failureText } from "./failure";

describe("failureText", () => {
  it.each<[string, unknown, string | null, string | null]>([
    ["a text as it is", "That file is no longer there.", "fallback", "That file is no longer there."],
    ["\"cancelled\" as it is", "cancelled", "fallback", "cancelled"],
    ["an error's message", new Error("That sign-in expired. Try again."), "fallback", "That sign-in expired. Try again."],
    ["the fallback for an empty text", "", "fallback", "fallback"],
    ["the fallback for an error without a message", new Error(""), "fallback", "fallback"],
    ["the fallback for an object", { message: "not an error" }, "fallback", "fallback"],
    ["the fallback for null", null, "fallback", "fallback"],
    ["null when that is the fallback", 42, null, null],
  ])("reads %s", (_name, reason, fallback, text) => {
    expect(failureText(reason, fallback as string)).toBe(text);
  });
});
