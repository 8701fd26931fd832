// What a call message's card shows that follows from its record and the clock.

import type { CallPayload } from "../../core/records";
import { readTime } from "../time/time";

/** Ended once its end passed, upcoming before its start, live between; unknown when its times cannot be read. */
export type CallPhase = "ended" | "upcoming" | "live" | "unknown";

export function callPhase(call: Pick<CallPayload, "startsAt" | "endsAt">, now: number = Date.now()): CallPhase {
  const start = readTime(call.startsAt);
  const end = readTime(call.endsAt);
  if (start === null || end === null) return "unknown";
  if (end.getTime() < now) return "ended";
  if (start.getTime() > now) return "upcoming";
  return "live";
}

/** Guests invited by e-mail: guestCount, else the addresses, else none. */
export function callGuests(call: Partial<Pick<CallPayload, "guestCount" | "invitedEmails">>): number {
  if (typeof call.guestCount === "number" && Number.isFinite(call.guestCount) && call.guestCount >= 0) {
    return Math.floor(call.guestCount);
  }
  return Array.isArray(call.invitedEmails) ? call.invitedEmails.length : 0;
}

/** "+ 1 guest", "+ 3 guests"; empty without guests. */
export function guestsText(guests: number): string {
  if (guests <= 0) return "";
  return guests === 1 ? "+ 1 guest" : `+ ${guests} guests`;
}

/** Only web pages are opened from a card: an http or https link, else nothing to open. */
export function isWebLink(url: unknown): url is string {
  if (typeof url !== "string") return false;
  try {
    const parsed = new URL(url);
    return (parsed.protocol === "https:" || parsed.protocol === "http:") && parsed.host !== "";
  } catch {
    return false;
  }
}
