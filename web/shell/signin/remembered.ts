// What the app root keeps in local storage between runs: the last sign-in
// address and the remembered workspace. Every value read back is checked,
// since another build or a hand edit may have left anything there.

import type { User, Workspace } from "../../core/records";
import { readStored, writeStored } from "../../ui/storage";

export const LAST_EMAIL_KEY = "velmo.lastEmail";
export const WORKSPACE_KEY = "braskvelmo.workspace";
export const WORKSPACE_OBJECT_KEY = "braskvelmo.workspace.obj";

/** Removes a key; an unavailable storage is ignored like a failed write. */
export function removeStored(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Nothing stored that we could reach.
  }
}

/** The address of the last successful sign-in, or "". */
export function readLastEmail(): string {
  return readStored(LAST_EMAIL_KEY) ?? "";
}

export function rememberLastEmail(email: string): void {
  writeStored(LAST_EMAIL_KEY, email);
}

/** The remembered workspace id, or null. */
export function readRememberedId(): string | null {
  const id = readStored(WORKSPACE_KEY);
  return id ? id : null;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * The remembered workspace when it is a well-formed workspace of this user;
 * anything else (another user's, unparsable, missing id or name) is null.
 */
export function readRememberedWorkspace(userId: string): Workspace | null {
  const remembered = readRememberedSession();
  return remembered && remembered.userId === userId ? remembered.workspace : null;
}

/** The remembered workspace with the user it belongs to, when well-formed; else null. */
export function readRememberedSession(): { userId: string; workspace: Workspace } | null {
  const text = readStored(WORKSPACE_OBJECT_KEY);
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(parsed) || typeof parsed.userId !== "string" || parsed.userId === "") return null;
  const { id, name, slug, role, defaultChannelId } = parsed;
  if (typeof id !== "string" || id === "" || typeof name !== "string") return null;
  return {
    userId: parsed.userId,
    workspace: {
      id,
      name,
      slug: typeof slug === "string" ? slug : "",
      role: typeof role === "string" ? role : "",
      ...(typeof defaultChannelId === "string" && defaultChannelId !== "" ? { defaultChannelId } : {}),
    },
  };
}

/** Stores the chosen workspace, or forgets both keys when there is none. */
export function rememberWorkspace(workspace: Workspace | null, user: User | null): void {
  if (!workspace) {
    removeStored(WORKSPACE_KEY);
    removeStored(WORKSPACE_OBJECT_KEY);
    return;
  }
  writeStored(WORKSPACE_KEY, workspace.id);
  if (user) writeStored(WORKSPACE_OBJECT_KEY, JSON.stringify({ ...workspace, userId: user.id }));
}

/** Sign-out forgets the workspace object but keeps the id for the next sign-in's picker. */
export function forgetWorkspaceObject(): void {
  removeStored(WORKSPACE_OBJECT_KEY);
}
