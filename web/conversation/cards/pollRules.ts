// What a poll card computes from its payload: selections, shares and who may close it.

import type { PollPayload } from "../../core/records";

/** The selection after a click on `option`: toggled for several choices, moved or removed for one. */
export function nextSelection(poll: Pick<PollPayload, "multiple" | "mine">, option: string): string[] {
  const mine = poll.mine ?? [];
  if (poll.multiple) return mine.includes(option) ? mine.filter((id) => id !== option) : [...mine, option];
  return mine.includes(option) ? [] : [option];
}

/** The whole number percent of the votes, 0 when there are none. */
export function percentOf(count: number, total: number): number {
  return total > 0 ? Math.round((count / total) * 100) : 0;
}

/** The author may close an open poll, and so may an admin of the conversation. */
export function mayClose(poll: Pick<PollPayload, "closed">, senderId: string, me: string, myRole: string | undefined): boolean {
  return !poll.closed && (senderId === me || myRole === "admin");
}

/** The option's title: its count and voters, or that nobody voted yet. */
export function votersTitle(count: number, voters: readonly string[], me: string, nameOf: (userId: string) => string | undefined): string {
  if (count === 0 && voters.length === 0) return "No votes yet";
  const names = voters.map((id) => (id === me ? "you" : (nameOf(id) ?? "someone")));
  return `${count} — ${names.join(", ")}`;
}
