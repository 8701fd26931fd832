// How long each toast shows. The toaster's own timers run while its toasts
// cannot be read (while the stack waits for a place): this clock counts a
// toast's time only while nothing holds it: the stack has a place, the
// pointer and the focus are elsewhere, and the window is shown.

export type ToastId = string | number;
export type Hold = "waiting" | "pointer" | "focus" | "hidden";

type Entry = { id: ToastId; left: number; since: number; timer: ReturnType<typeof setTimeout> | null; end: () => void };

const entries = new Map<ToastId, Entry>();
const holds = new Set<Hold>();

function run(entry: Entry): void {
  entry.since = Date.now();
  entry.timer = setTimeout(() => {
    entry.timer = null;
    entries.delete(entry.id);
    entry.end();
  }, entry.left);
}

function pause(entry: Entry): void {
  if (entry.timer === null) return;
  clearTimeout(entry.timer);
  entry.timer = null;
  entry.left = Math.max(0, entry.left - (Date.now() - entry.since));
}

/** Gives a toast `ms` of showing, afresh when it already had some; `end` runs when they are spent. */
export function startClock(id: ToastId, ms: number, end: () => void): void {
  stopClock(id);
  if (!Number.isFinite(ms)) return;
  const entry: Entry = { id, left: Math.max(0, ms), since: 0, timer: null, end };
  entries.set(id, entry);
  if (holds.size === 0) run(entry);
}

/** Forgets a toast's time: it went, or it shows for good now. */
export function stopClock(id: ToastId): void {
  const entry = entries.get(id);
  if (!entry) return;
  pause(entry);
  entries.delete(id);
}

/** Forgets every toast's time. */
export function stopAllClocks(): void {
  for (const id of [...entries.keys()]) stopClock(id);
}

/** Holds every toast's time for this reason, or lets it go on when no reason is left. */
export function holdClocks(reason: Hold, on: boolean): void {
  const was = holds.size > 0;
  if (on) holds.add(reason);
  else holds.delete(reason);
  const now = holds.size > 0;
  if (now && !was) entries.forEach(pause);
  if (!now && was) entries.forEach(run);
}

/** The time a toast has left, in ms, or null when none counts for it. */
export function clockLeft(id: ToastId): number | null {
  const entry = entries.get(id);
  if (!entry) return null;
  return entry.timer === null ? entry.left : Math.max(0, entry.left - (Date.now() - entry.since));
}
