// The timers a test file's code starts, kept account of so that none is
// left running once the file's document is gone: a timer that fires then
// finds no window (a toast's, which sets state as it leaves), and the whole
// run fails on an error that no test of its own raised.

type Handle = ReturnType<typeof setTimeout>;

export type TimerLedger = { left: () => number; stopLeft: () => void };

/** Keeps account of the timers started through `scope`'s setTimeout and setInterval from now on. */
export function watchTimers(scope: typeof globalThis = globalThis): TimerLedger {
  const pending = new Set<Handle>();
  const { setTimeout: startOnce, setInterval: startRepeating, clearTimeout: stopOnce, clearInterval: stopRepeating } = scope;

  const once = function (this: unknown, run: (...args: unknown[]) => void, ms?: number, ...args: unknown[]) {
    const handle: Handle = startOnce(
      function (this: unknown, ...given: unknown[]) {
        pending.delete(handle);
        return typeof run === "function" ? run.apply(this, given) : undefined;
      },
      ms,
      ...args,
    );
    pending.add(handle);
    return handle;
  };
  const repeating = function (run: (...args: unknown[]) => void, ms?: number, ...args: unknown[]) {
    const handle: Handle = startRepeating(run, ms, ...args);
    pending.add(handle);
    return handle;
  };
  const stop = (handle?: Handle) => {
    if (handle !== undefined) pending.delete(handle);
    stopOnce(handle);
  };
  const stopEvery = (handle?: Handle) => {
    if (handle !== undefined) pending.delete(handle);
    stopRepeating(handle);
  };
  // Keep what the originals carry besides their call (the promise form's key).
  Object.defineProperties(once, Object.getOwnPropertyDescriptors(startOnce));
  Object.defineProperties(repeating, Object.getOwnPropertyDescriptors(startRepeating));
  Object.assign(scope, { setTimeout: once, setInterval: repeating, clearTimeout: stop, clearInterval: stopEvery });

  return {
    /** How many of them have neither run (a one-off) nor been stopped. */
    left: () => pending.size,
    /** Stops every one of them still waiting. */
    stopLeft: () => {
      for (const handle of pending) stopOnce(handle);
      pending.clear();
    },
  };
}
