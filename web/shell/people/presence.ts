// What the service's presence state on a person says: a glyph and its words.

import type { Availability, Person } from "../../core/records";

export interface PresenceState {
  glyph: string;
  words: string;
}

export const PRESENCE_STATES: Readonly<Record<Availability, PresenceState>> = {
  dnd: { glyph: "🔕", words: "Notifications paused" },
  focus: { glyph: "🔭", words: "In focus mode" },
  after_hours: { glyph: "🕰️", words: "After hours" },
};

/** The person's presence state when it is one the client knows; the service's text is outside input. */
export function presenceOf(person: Pick<Person, "status"> | null | undefined): PresenceState | null {
  const status = person?.status;
  if (typeof status !== "string" || !Object.hasOwn(PRESENCE_STATES, status)) return null;
  return PRESENCE_STATES[status as Availability];
}
