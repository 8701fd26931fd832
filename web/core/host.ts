// Thin wrappers around the host's own commands (everything but REST calls).

import { invoke, listen, type UnlistenFn } from "./bridge";
import type { AppEnvironment, User } from "./records";

let environment: Promise<AppEnvironment> | null = null;

/**
 * The release channel, WebSocket base and site origin. One answer serves the
 * whole page; a failed one is dropped so the next call asks the host again.
 */
export function appEnvironment(): Promise<AppEnvironment> {
  if (environment) return environment;
  const asked = invoke<AppEnvironment>("app_environment");
  environment = asked;
  asked.catch(() => {
    if (environment === asked) environment = null;
  });
  return asked;
}

/** For tests: forgets the remembered environment. */
export function resetAppEnvironmentForTest(): void {
  environment = null;
}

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

/** Calls off a pending browser sign-in; the host then sends no event for it. */
export async function cancelBrowserSignIn(): Promise<void> {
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

const SIGN_IN_UNFINISHED = "The browser sign-in did not finish.";

function asError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(String(reason));
}

/**
 * Signs in through the system browser: opens the site's sign-in page and
 * waits for the host's "auth:browser" outcome.
 */
export async function browserSignIn(email: string): Promise<User> {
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
  const stop = () => {
    settled = true;
    unlisten?.();
    unlisten = null;
  };

  unlisten = await listen<BrowserOutcome>("auth:browser", ({ payload }) => {
    if (settled) return;
    stop();
    if (payload?.user) {
      resolve(payload.user);
    } else {
      const error = typeof payload?.error === "string" && payload.error !== "" ? payload.error : SIGN_IN_UNFINISHED;
      reject(new Error(error));
    }
  });
  if (settled) stop();

  let pageUrl: string;
  try {
    pageUrl = await invoke<string>("auth_browser_start", { email });
  } catch (e) {
    stop();
    throw asError(e);
  }
  void openExternal(pageUrl);
  return outcome;
}
