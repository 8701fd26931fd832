import { useEffect, useState } from "react";
import type { ChannelVelmo } from "../../core/records";

/** Timers wait at most this long. */
const LONGEST_WAIT_MS = 2 ** 31 - 1;
/** A render just after the boundary, so the view sees the new side of it. */
const PAST_BOUNDARY_MS = 50;

/** Whether a conversation's velmo runs now: start ≤ now < end. */
export function velmoRunning(velmo: ChannelVelmo | null | undefined, now: number): boolean {
  if (!velmo) return false;
  const start = Date.parse(velmo.startsAt);
  const end = Date.parse(velmo.endsAt);
  return Number.isFinite(start) && Number.isFinite(end) && start <= now && now < end;
}

/** The running velmo, or null; renders again just after its next boundary. */
export function useLiveVelmo(velmo: ChannelVelmo | null | undefined): ChannelVelmo | null {
  const [, setTick] = useState(0);
  const now = Date.now();
  const start = velmo ? Date.parse(velmo.startsAt) : NaN;
  const end = velmo ? Date.parse(velmo.endsAt) : NaN;
  useEffect(() => {
    const at = Date.now();
    const boundary = Number.isFinite(start) && start > at ? start : Number.isFinite(end) && end > at ? end : null;
    if (boundary === null) return;
    const timer = setTimeout(() => setTick((n) => n + 1), Math.min(boundary - at + PAST_BOUNDARY_MS, LONGEST_WAIT_MS));
    return () => clearTimeout(timer);
  });
  return velmo && velmoRunning(velmo, now) ? velmo : null;
}
