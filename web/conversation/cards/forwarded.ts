// What a forward message carries, read by its card and by the row that
// follows the people the card names.

import type { ForwardedSummary, ForwardPayload, Message } from "../../core/records";

/** The forwarded copy a forward message carries, or null for any other message. */
export function forwardedOf(m: Message): ForwardedSummary | null {
  if (m.kind !== "forward") return null;
  return (m.payload as ForwardPayload | null)?.forwarded ?? null;
}
