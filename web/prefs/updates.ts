// The page's one update state, when to check for updates, and the install
// with its progress. The host keeps the other half of "available": the
// update its last check found.

import { invoke, listen, type UnlistenFn } from "../core/bridge";
import { readStored, removeStored, writeStored } from "../ui/storage";

export type UpdateInfo = { version: string; currentVersion: string; notes: string | null; date: string | null };
export type UpdateProgress = { got: number; total: number | null };

export type UpdateState =
  | { kind: "idle" }
  | { kind: "available"; update: UpdateInfo }
  | { kind: "installing"; update: UpdateInfo; got: number; total: number | null }
  | { kind: "failed"; update: UpdateInfo; error: string };

export const FIRST_CHECK_MS = 8_000;
export const CHECK_DUE_MS = 86_400_000;
export const CHECK_TICK_MS = 900_000;

export const LAST_LOOK_KEY = "velmo.updates.lastLook";
export const FOUND_KEY = "velmo.updates.found";

/** The host's answer to every update command of a build whose updates are not set up. */
export const UPDATES_NOT_SET_UP = "Updates are not set up for this build.";

const INSTALL_FAILED = "The update could not be installed.";
const CHECK_FAILED = "Couldn't reach the update server.";

type Listener = (state: UpdateState) => void;

let state: UpdateState = { kind: "idle" };
const listeners = new Set<Listener>();

function setState(next: UpdateState): void {
  state = next;
  for (const listener of [...listeners]) listener(next);
}

/** The update state of the page; every change calls every listener. */
export const updates = {
  get: (): UpdateState => state,
  subscribe(listener: Listener): () => void {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  },
};

function asUpdateInfo(value: unknown): UpdateInfo | null {
  if (!value || typeof value !== "object") return null;
  const v = value as Record<string, unknown>;
  if (typeof v.version !== "string" || typeof v.currentVersion !== "string") return null;
  return {
    version: v.version,
    currentVersion: v.currentVersion,
    notes: typeof v.notes === "string" ? v.notes : null,
    date: typeof v.date === "string" ? v.date : null,
  };
}

/** One check; answers "update" or "none", and fails when the host's check fails. */
export async function checkForUpdate(): Promise<"update" | "none"> {
  const found = asUpdateInfo(await invoke<unknown>("update_check"));
  writeStored(LAST_LOOK_KEY, String(Date.now()));
  if (found) writeStored(FOUND_KEY, found.version);
  else removeStored(FOUND_KEY);
  if (found) {
    if (state.kind !== "installing") setState({ kind: "available", update: found });
    return "update";
  }
  if (state.kind === "available") setState({ kind: "idle" });
  return "none";
}

function failureText(reason: unknown, otherwise: string): string {
  return typeof reason === "string" && reason !== "" ? reason : otherwise;
}

function asProgress(value: unknown): UpdateProgress | null {
  if (!value || typeof value !== "object") return null;
  const { got, total } = value as Record<string, unknown>;
  if (typeof got !== "number" || !Number.isFinite(got) || got < 0) return null;
  if (total !== null && total !== undefined && (typeof total !== "number" || !Number.isFinite(total) || total < 0))
    return null;
  return { got, total: typeof total === "number" ? total : null };
}

let retrying = false;

/**
 * A failed install has been taken by the host, so trying again checks first
 * and installs what that finds; finding nothing ends in "idle".
 */
async function checkAgainAfterFailure(): Promise<boolean> {
  if (retrying) return false;
  retrying = true;
  try {
    const found = await checkForUpdate();
    if (found === "none" && state.kind === "failed") setState({ kind: "idle" });
    return found === "update";
  } catch (reason) {
    if (state.kind === "failed") setState({ ...state, error: failureText(reason, CHECK_FAILED) });
    return false;
  } finally {
    retrying = false;
  }
}

/** Installs the known update; answers when the host's install has ended (on success the program restarts first). */
export async function installUpdate(): Promise<void> {
  if (state.kind === "failed" && !(await checkAgainAfterFailure())) return;
  const from = state;
  if (from.kind !== "available" && from.kind !== "failed") return;
  const update = from.update;
  setState({ kind: "installing", update, got: 0, total: null });
  let unlisten: UnlistenFn | null = null;
  try {
    unlisten = await listen<unknown>("update:progress", ({ payload }) => {
      const progress = asProgress(payload);
      if (!progress || state.kind !== "installing" || state.update !== update) return;
      setState({ kind: "installing", update, got: progress.got, total: progress.total });
    });
    await invoke("update_install");
  } catch (reason) {
    setState({ kind: "failed", update, error: failureText(reason, INSTALL_FAILED) });
  } finally {
    unlisten?.();
  }
}

/** A check is due when the last one is a day old, or lies in the future (a clock set back). */
export function checkIsDue(now = Date.now()): boolean {
  const stored = Number(readStored(LAST_LOOK_KEY) ?? 0);
  const lastLook = Number.isFinite(stored) ? stored : 0;
  return now - lastLook >= CHECK_DUE_MS || lastLook > now;
}

let uses = 0;
let firstCheck: ReturnType<typeof setTimeout> | null = null;
let tick: ReturnType<typeof setInterval> | null = null;

function quietCheck(): void {
  checkForUpdate().catch(() => {
    // Timed checks fail silently; the next tick tries again.
  });
}

/**
 * Starts the timed checks (shared by every view that asks) and answers this
 * caller's stop function: 8 s after the first start a check when one is due
 * or an update was found before, then every 15 minutes when one is due.
 */
export function startUpdateChecks(): () => void {
  uses += 1;
  if (uses === 1) {
    firstCheck = setTimeout(() => {
      firstCheck = null;
      if (checkIsDue() || (readStored(FOUND_KEY) ?? "") !== "") quietCheck();
    }, FIRST_CHECK_MS);
    tick = setInterval(() => {
      if (checkIsDue()) quietCheck();
    }, CHECK_TICK_MS);
  }
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    uses -= 1;
    if (uses > 0) return;
    if (firstCheck !== null) clearTimeout(firstCheck);
    if (tick !== null) clearInterval(tick);
    firstCheck = null;
    tick = null;
  };
}
