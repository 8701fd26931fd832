// Where a message can be forwarded: the conversations, and people without a listed DM.

import type { Channel, Person } from "../../core/records";

/** A person target: the DM is opened first, when forwarding. */
export const PERSON_TARGET = "p:";

/** Conversations one may forward into: not archived, and joined, or a channel. */
export function forwardConversations(channels: readonly Channel[]): Channel[] {
  return channels.filter((c) => !c.archived && (c.isMember || c.kind === "channel"));
}

/**
 * People offered beside the conversations: everybody known but those a
 * listed DM already reaches (its one member for the own notes; the other
 * member of a DM of two; the first other member of a larger one).
 */
export function forwardPeople(people: readonly Person[], channels: readonly Channel[], me: string): Person[] {
  const reached = new Set<string>();
  for (const c of channels) {
    if (c.kind !== "dm") continue;
    const members = c.memberIds ?? [];
    if (members.length === 1) reached.add(members[0]);
    else {
      const other = members.find((id) => id !== me);
      if (other !== undefined) reached.add(other);
    }
  }
  return people.filter((p) => !reached.has(p.userId));
}
