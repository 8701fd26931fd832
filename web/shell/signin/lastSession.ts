// The last session, for a start while the service cannot be reached: the
// remembered workspace, when the local cache still holds a snapshot of it.

import { LocalCache } from "../../core/localCache";
import type { User, Workspace } from "../../core/records";
import { readRememberedSession } from "./remembered";

export interface LastSession {
  user: User;
  workspace: Workspace;
}

/** The remembered user and workspace when a snapshot of that workspace is stored; else null. */
export async function lastSession(): Promise<LastSession | null> {
  const remembered = readRememberedSession();
  if (!remembered) return null;
  const { userId, workspace } = remembered;
  const snapshot = await new LocalCache(userId, workspace.id).firstSnapshot();
  if (!snapshot || snapshot.channels.length === 0) return null;
  // The snapshot knows the user's name; the address comes with the session check.
  const me = snapshot.people.find((p) => p.userId === userId);
  return { user: { id: userId, email: "", name: typeof me?.name === "string" ? me.name : "" }, workspace };
}
