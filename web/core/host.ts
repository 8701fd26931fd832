// Thin wrappers around the host's own commands (everything but REST calls).

import { invoke, listen, type UnlistenFn } from "./bridge";
import { failureText } from "./failure";
import type { AppEnvironment, User } from "./records";

/**
 * One answer shared by every caller: the first call asks, later calls get the
 * same promise; a failed answer is dropped so the next call asks again.
 */
export function sharedAnswer<T>(ask: () => Promise<T>): () => Promise<T> {
  let answer: Promise<T> | null = null;
  return () => {
    if (answer) return answer;
    const asked = ask();
    answer = asked;
    asked.catch(() => {
      if (answer === asked) answer = null;
    });
    return asked;
  };
}

/** The release channel, WebSocket base and site origin; one answer serves the whole page. */
export const appEnvironment = sharedAnswer(() => invoke<AppEnvironment>("app_environment"));

/** Shows the unread count in the tray; failures do not matter. */
export async function setUnreadCount(count: number): Promise<void> {
  try {
    await invoke("set_unread", { count });
  } catch {
    // The tray text is cosmetic.
  }
}

/** The message links the host has queued, in arrival order; none when the call fails. */
export async function takeDeepLinks(): Promise<string[]> {
  try {
    const links = await invoke<unknown>("deep_link_take");
    return Array.isArray(links) ? links.filter((l): l is string => typeof l === "string") : [];
  } catch {
    return [];
  }
}

/** Calls `onQueued` whenever the host queued more links; answers the unsubscribe. */
export function onDeepLinks(onQueued: () => void): Promise<UnlistenFn> {
  return listen("deep-link", () => onQueued());
}

/** Shows a saved file in the file manager; rejects with the host's text. */
export async function revealFile(path: string): Promise<void> {
  await invoke("file_reveal", { path });
}

/** The signed-in user, or null; rejects with the host's text. */
export function authSession(): Promise<User | null> {
  return invoke<User | null>("auth_session");
}

export async function authSignOut(): Promise<void> {
  await invoke("auth_sign_out");
}

/**
 * Calls off a pending browser sign-in: the host then sends no event for it,
 * so the page stops waiting for one here.
 */
export async function cancelBrowserSignIn(): Promise<void> {
  endPendingFlow();
  await invoke("auth_browser_cancel");
}

/** Opens a URL with the system's handler; never fails. */
export async function openExternal(url: string): Promise<void> {
  try {
    const { openUrl } = await import("./opener");
    await openUrl(url);
  } catch {
    // A URL outside the opener's scope simply does not open.
  }
}

type BrowserOutcome = { user?: User | null; error?: string };

export const SIGN_IN_UNFINISHED = "The browser sign-in did not finish.";
/** How a flow that was called off or replaced ends on the page. */
export const SIGN_IN_CANCELLED = "cancelled";

function asError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(failureText(reason, SIGN_IN_UNFINISHED));
}

// The one flow the page waits for; like the host's own pending flow, a newer
// one replaces it and a cancel ends it, and either way its listener goes.
let pendingFlow: { end: (error: Error) => void } | null = null;

function endPendingFlow(): void {
  pendingFlow?.end(new Error(SIGN_IN_CANCELLED));
}

/**
 * Signs in through the system browser: opens the site's sign-in page and
 * waits for the host's "auth:browser" outcome. A flow that is called off or
 * replaced fails with "cancelled".
 */
export async function browserSignIn(email: string): Promise<User> {
  endPendingFlow();
  let resolve!: (user: User) => void;
  let reject!: (error: Error) => void;
  const outcome = new Promise<User>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  // Settling may happen while the start command is still out; the caller sees it once it returns.
  outcome.catch(() => {});

  let settled = false;
  let unlisten: UnlistenFn | null = null;
  const flow = {
    end: (error: Error | null, user?: User) => {
      if (settled) return;
      settled = true;
      unlisten?.();
      unlisten = null;
      if (pendingFlow === flow) pendingFlow = null;
      if (error) reject(error);
      else resolve(user!);
    },
  };
  pendingFlow = flow;

  const stopListening = await listen<BrowserOutcome>("auth:browser", ({ payload }) => {
    if (payload?.user) flow.end(null, payload.user);
    else flow.end(new Error(failureText(payload?.error, SIGN_IN_UNFINISHED)));
  });
  // The flow may have ended while the subscription was being made.
  if (settled) stopListening();
  else unlisten = stopListening;
  if (settled) return outcome;

  let pageUrl: string;
  try {
    pageUrl = await invoke<string>("auth_browser_start", { email });
  } catch (e) {
    const error = asError(e);
    flow.end(error);
    throw error;
  }
  if (!settled) void openExternal(pageUrl);
  return outcome;
}
