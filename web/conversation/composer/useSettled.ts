import { useEffect, useState } from "react";

/** The value once it has stayed the same for `delayMs`; a reset value is taken at once. */
export function useSettled<T>(value: T, delayMs: number, reset: unknown): T {
  const [settled, setSettled] = useState(value);
  const [lastReset, setLastReset] = useState(reset);
  if (reset !== lastReset) {
    setLastReset(reset);
    setSettled(value);
  }
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), delayMs);
    return () => clearTimeout(timer);
  }, [value, delayMs]);
  return settled;
}
