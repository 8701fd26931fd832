// Fixed zones and a fake clock for tests of local-calendar logic.
import { afterAll, afterEach, beforeAll, vi } from "vitest";

// Node reads TZ again whenever it is assigned.
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;

/** Runs the enclosing describe block with the process in the given zone. */
export function inZone(zone: string): void {
  let saved: string | undefined;
  beforeAll(() => {
    saved = env.TZ;
    env.TZ = zone;
  });
  afterAll(() => {
    if (saved === undefined) delete env.TZ;
    else env.TZ = saved;
  });
}

/** Freezes the clock at the instant (an ISO text with its offset, or a Date) until the test ends. */
export function setNow(instant: string | Date): void {
  vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  vi.setSystemTime(new Date(instant));
}

/** Call once in a file that uses setNow. */
export function restoreClockAfterEach(): void {
  afterEach(() => {
    vi.useRealTimers();
  });
}

/** A local wall time in the process's current zone, month counted from 1. */
export function local(year: number, month: number, day: number, hour = 0, minute = 0): Date {
  return new Date(year, month - 1, day, hour, minute);
}

/** Engines put a narrow no-break space before AM and PM; tests compare plain spaces. */
export function plain(text: string): string {
  return text.replace(/[\u202f\u00a0]/g, " ");
}
