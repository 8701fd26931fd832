import { describe, expect, it } from "vitest";
import {
  MAX_INVITE_EMAILS,
  addInviteAddresses,
  addressWords,
  inviteEmails,
  isEmailAddress,
  isInviteAddress,
  notAddressesMessage,
} from "./email";

describe("the address rule", () => {
  it.each([
    ["ana@example.com", true, true],
    ["first.last@sub.example.co", true, true],
    ["a@b.co", true, true],
    // The sign-in form takes any letter after the dot; mail needs two.
    ["a@b.c", true, false],
    ["a@b.c.d", true, false],
    ["a@b.c.de", true, true],
    ["ana@example", false, false],
    ["ana@example.", false, false],
    ["ana@.com", false, false],
    ["@example.com", false, false],
    ["an a@example.com", false, false],
    ["ana@@example.com", false, false],
    ["a@b@c.de", false, false],
    ["", false, false],
  ])("%j: sign-in %s, invitation %s", (text, signIn, invite) => {
    expect(isEmailAddress(text)).toBe(signIn);
    expect(isInviteAddress(text)).toBe(invite);
  });
});

describe("addressWords", () => {
  it("splits at white space, commas and semicolons, lower-cased, without empty parts", () => {
    expect(addressWords(" Ana@Example.com,bo@x.io;\n ce@y.org ,, ")).toEqual(["ana@example.com", "bo@x.io", "ce@y.org"]);
    expect(addressWords("  ")).toEqual([]);
  });
});

describe("notAddressesMessage", () => {
  it.each([
    [["x"], '"x" is not an email address.'],
    [["x", "bad@y"], '"x", "bad@y" are not email addresses.'],
    [["a", "b", "c"], '"a", "b", "c" are not email addresses.'],
  ])("%j", (wrong, message) => {
    expect(notAddressesMessage(wrong)).toBe(message);
  });
});

const many = (n: number, from = 0) => Array.from({ length: n }, (_, i) => `p${i + from}@example.com`);

describe("addInviteAddresses", () => {
  it("adds without repeats and empties the error", () => {
    expect(addInviteAddresses(["ana@example.com"], "Bo@x.io, ana@example.com bo@x.io")).toEqual({
      added: ["ana@example.com", "bo@x.io"],
      error: null,
    });
  });

  it("stops at the first word that is no address and names it", () => {
    const result = addInviteAddresses(["ana@example.com"], "bo@x.io bad@x a@b.c.d");
    expect(result).toEqual({ added: ["ana@example.com"], error: '"bad@x" is not an email address.' });
  });

  it("keeps the first twenty of twenty-one", () => {
    const { added } = addInviteAddresses(many(15), many(6, 15).join(" "));
    expect(added).toEqual(many(20));
  });
});

describe("inviteEmails at the start of a call", () => {
  it("sends the added addresses and the field's words, once each", () => {
    expect(inviteEmails(["ana@example.com"], "bo@x.io ANA@example.com")).toEqual({
      emails: ["ana@example.com", "bo@x.io"],
      error: null,
    });
  });

  it("sends nothing and names every wrong word, once each", () => {
    expect(inviteEmails(["ana@example.com"], "bad@x bo@x.io a@b.c.d bad@x")).toEqual({
      emails: null,
      error: '"bad@x", "a@b.c.d" are not email addresses.',
    });
  });

  it("counts the field's words towards the limit of twenty", () => {
    const { emails } = inviteEmails(many(19), many(3, 19).join(","));
    expect(emails).toHaveLength(MAX_INVITE_EMAILS);
    expect(emails).toEqual(many(20));
  });

  it("an empty field adds nothing", () => {
    expect(inviteEmails([], " ")).toEqual({ emails: [], error: null });
  });
});
