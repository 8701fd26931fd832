import { useEffect, useRef, useState } from "react";

export type CellsMode = "done" | "failed" | "fill";

/** One frame's step of the shown value towards the target, for a frame of `dt` ms. */
export function easeStep(shown: number, target: number, dt: number, spanMs = 700): number {
  const diff = target - shown;
  if (Math.abs(diff) < 0.05) return target;
  const step = Math.min(Math.abs(diff), Math.max(Math.abs(diff) * (dt / 180), (100 * dt) / spanMs));
  const next = shown + Math.sign(diff) * step;
  return Math.abs(target - next) < 0.05 ? target : next;
}

/** A value that eases towards its target frame by frame. */
export function easeTowards(target: number, spanMs = 700): number {
  const [shown, setShown] = useState(target);
  const current = useRef(shown);
  useEffect(() => {
    let frame = 0;
    let last = performance.now();
    const tick = (now: number) => {
      const next = easeStep(current.current, target, now - last, spanMs);
      last = now;
      current.current = next;
      setShown(next);
      if (next !== target) frame = requestAnimationFrame(tick);
    };
    if (current.current !== target) frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [target, spanMs]);
  return shown;
}

export type ProgressCellsProps = {
  value: number;
  mode: CellsMode;
  cells?: number;
  label: string;
  onShown?: (shown: number) => void;
};

export function ProgressCells({ value, mode, cells = 32, label, onShown }: ProgressCellsProps) {
  const target = mode === "done" ? 100 : Math.min(100, Math.max(0, value));
  const shown = easeTowards(target);
  useEffect(() => onShown?.(shown), [shown, onShown]);
  const lit = Math.round((shown / 100) * cells);
  const head = mode === "fill" && shown < 100 ? Math.min(lit, cells - 1) : -1;
  return (
    <div
      className="bv-cells"
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={mode === "fill" ? Math.round(shown) : undefined}
      data-mode={mode}
      data-failed={mode === "failed" ? "" : undefined}
    >
      {Array.from({ length: cells }, (_, i) => (
        <span key={i} className="bv-cell" data-lit={i < lit ? "" : undefined} data-head={i === head ? "" : undefined} />
      ))}
    </div>
  );
}
