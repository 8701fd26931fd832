import { describe, expect, it } from "vitest";
import { acceptableEmail, otherAccountNote } from "./signInRules";

describe("acceptableEmail", () => {
  it.each([
    ["ana@example.com", "ana@example.com"],
    ["  ana@example.com \n", "ana@example.com"],
    ["a@b.c", "a@b.c"],
    ["first.last@sub.example.co", "first.last@sub.example.co"],
  ])("accepts %j as %j", (typed, address) => {
    expect(acceptableEmail(typed)).toBe(address);
  });

  it.each(["", "   ", "ana", "ana@", "@example.com", "ana@example", "ana@example.", "ana@.com", "an a@example.com", "ana@@example.com", "a@b@c.d"])(
    "refuses %j",
    (typed) => {
      expect(acceptableEmail(typed)).toBeNull();
    },
  );
});

describe("otherAccountNote", () => {
  it("is silent when the addresses match without regard to case", () => {
    expect(otherAccountNote("Ana@Example.com", "ana@example.COM")).toBeNull();
  });

  it("names the typed address when another account signed in", () => {
    expect(otherAccountNote("ana@example.com", "bo@example.com")).toBe(
      "Not ana@example.com: your browser was signed in as this account. Sign out from your avatar to change.",
    );
  });
});
