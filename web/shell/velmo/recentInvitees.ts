// The people the user invited to calls lately, per workspace, newest first.

import type { CallPayload, Message } from "../../core/records";
import { readStored, writeStored } from "../../ui/storage";

export const RECENT_INVITEES_MAX = 20;

export function recentInviteesKey(workspaceId: string): string {
  return `braskvelmo.velmo.recent.${workspaceId}`;
}

/** The stored ids; anything but a list of ids (a bad text, an object, a list holding other things) counts as empty. */
function storedInvitees(workspaceId: string): string[] {
  const text = readStored(recentInviteesKey(workspaceId));
  if (text === null) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  return Array.isArray(value) && value.every((id) => typeof id === "string" && id !== "") ? value : [];
}

/**
 * The stored invitees, then the invitees of the user's own calls among the
 * loaded messages, newest call first; each once, never the user.
 */
export function recentInvitees(workspaceId: string, userId: string, loaded: Iterable<Message>): string[] {
  const calls: Message[] = [];
  for (const message of loaded) {
    if (message.kind === "call" && message.senderId === userId && message.payload) calls.push(message);
  }
  calls.sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0));
  const fromCalls = calls.flatMap((call) => {
    const invited = (call.payload as Partial<CallPayload>).invitedUserIds;
    return Array.isArray(invited) ? invited.filter((id): id is string => typeof id === "string") : [];
  });
  return [...new Set([...storedInvitees(workspaceId), ...fromCalls])].filter((id) => id !== userId);
}

/** Puts the ids in front of the stored invitees, each once, the first twenty kept; a failed write is ignored. */
export function rememberInvitees(workspaceId: string, ids: readonly string[]): void {
  const list = [...new Set([...ids, ...storedInvitees(workspaceId)])].slice(0, RECENT_INVITEES_MAX);
  writeStored(recentInviteesKey(workspaceId), JSON.stringify(list));
}
