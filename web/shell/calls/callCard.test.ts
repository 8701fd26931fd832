import { describe, expect, it } from "vitest";
import { callGuests, callPhase, guestsText, isWebLink } from "./callCard";

describe("callPhase", () => {
  const now = Date.parse("2026-01-05T10:00:00.000Z");
  it.each([
    ["before its start", "2026-01-05T10:30:00Z", "2026-01-05T11:00:00Z", "upcoming"],
    ["at its start", "2026-01-05T10:00:00Z", "2026-01-05T11:00:00Z", "live"],
    ["at its end", "2026-01-05T09:00:00Z", "2026-01-05T10:00:00Z", "live"],
    ["after its end", "2026-01-05T09:00:00Z", "2026-01-05T09:59:59Z", "ended"],
    ["with a start that cannot be read", "soon", "2026-01-05T11:00:00Z", "unknown"],
    ["with an end that cannot be read", "2026-01-05T09:00:00Z", "", "unknown"],
  ])("%s: %s", (_, startsAt, endsAt, phase) => {
    expect(callPhase({ startsAt, endsAt }, now)).toBe(phase);
  });
});

describe("guests", () => {
  it.each([
    [{ guestCount: 3, invitedEmails: ["a@b.co"] }, 3, "+ 3 guests"],
    [{ guestCount: 0, invitedEmails: ["a@b.co"] }, 0, ""],
    [{ invitedEmails: ["a@b.co"] }, 1, "+ 1 guest"],
    [{ guestCount: -2, invitedEmails: ["a@b.co", "c@d.co"] }, 2, "+ 2 guests"],
    [{}, 0, ""],
  ])("%j", (call, guests, text) => {
    expect(callGuests(call)).toBe(guests);
    expect(guestsText(callGuests(call))).toBe(text);
  });
});

describe("isWebLink", () => {
  it.each([
    ["https://meet.google.com/abc-defg-hij", true],
    ["http://localhost:4100/meet/1", true],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["velmo://message/ws/1", false],
    ["meet.google.com/abc", false],
    ["", false],
    [null, false],
  ])("%j: %s", (url, web) => {
    expect(isWebLink(url)).toBe(web);
  });
});
