import { useEffect, useRef, useState } from "react";
import type { Rive, StateMachineInput } from "@rive-app/canvas-lite";
import { loadRive, type RiveRuntime } from "./rive";
import { useSceneSeen } from "./useSceneSeen";

/** The number input of a state machine, or null when the scene lacks it. */
export function numberInput(rive: Rive, stateMachine: string, name: string): StateMachineInput | null {
  try {
    return rive.stateMachineInputs(stateMachine)?.find((input) => input.name === name) ?? null;
  } catch {
    return null;
  }
}

/** Writes a number input only when it differs; a missing input or a failed write is ignored. */
export function writeNumberInput(rive: Rive, stateMachine: string, name: string, value: number): void {
  const input = numberInput(rive, stateMachine, name);
  if (!input) return;
  try {
    if (input.value !== value) input.value = value;
  } catch {
    // The scene decides what it accepts.
  }
}

/** The runtime once it has loaded, while `enabled`; null before, and for good after a failure. */
export function useRiveRuntime(enabled: boolean): RiveRuntime | null {
  const [runtime, setRuntime] = useState<RiveRuntime | null>(null);
  useEffect(() => {
    if (!enabled || runtime) return;
    let gone = false;
    loadRive().then(
      (rt) => {
        if (!gone) setRuntime(() => rt);
      },
      () => {
        // No runtime, no animation: the still look stays.
      },
    );
    return () => {
      gone = true;
    };
  }, [enabled, runtime]);
  return enabled ? runtime : null;
}

type SceneOptions = {
  runtime: RiveRuntime | null;
  /** No scene while null (runtime not there yet, reduced motion, nothing to show). */
  canvas: HTMLCanvasElement | null;
  src: string;
  stateMachine: string;
  onLoad?: (rive: Rive) => void;
};

const RESIZE_AGAIN_MS = 380;
/** A page out of sight draws no frame: work held for the next one waits at most this long. */
const NO_FRAME_MS = 1000;

/** Runs `work` once the next frame has been drawn, or after NO_FRAME_MS when none comes. */
function afterNextFrame(work: () => void): void {
  let pending = true;
  const run = () => {
    if (!pending) return;
    pending = false;
    clearTimeout(timer);
    work();
  };
  const timer = setTimeout(run, NO_FRAME_MS);
  // A frame callback runs before its frame is drawn; a task queued there runs after it.
  requestAnimationFrame(() => setTimeout(run, 0));
}

/**
 * Plays one scene in a canvas for as long as the canvas and its source live.
 * Gives the instance once that very source has loaded, else null.
 */
export function useRiveScene({ runtime, canvas, src, stateMachine, onLoad }: SceneOptions): Rive | null {
  const [loaded, setLoaded] = useState<{ rive: Rive; src: string; canvas: HTMLCanvasElement } | null>(null);
  const onLoadRef = useRef(onLoad);
  onLoadRef.current = onLoad;
  const seen = useSceneSeen(canvas);

  useEffect(() => {
    if (!runtime || !canvas) return;
    let gone = false;
    let instance: Rive | null = null;
    const fit = () => {
      try {
        instance?.resizeDrawingSurfaceToCanvas();
      } catch {
        // A surface that cannot be resized keeps its last size.
      }
    };
    const onLoaded = () => {
      if (gone || !instance) return;
      setLoaded({ rive: instance, src, canvas });
      onLoadRef.current?.(instance);
    };
    try {
      instance = new runtime.Rive({
        canvas,
        src,
        stateMachine,
        autoplay: true,
        enableRiveAssetCDN: false,
        layout: new runtime.Layout({ fit: runtime.Fit.Contain }),
        // The instance may report its load before the constructor returns.
        onLoad: () => (instance ? onLoaded() : queueMicrotask(onLoaded)),
        onLoadError: () => {
          // A scene that fails to load leaves its box empty.
        },
      });
    } catch {
      return;
    }
    // The canvas often has its final size only after layout settles.
    const frame = requestAnimationFrame(fit);
    const timer = setTimeout(fit, RESIZE_AGAIN_MS);
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(fit) : null;
    observer?.observe(canvas);

    return () => {
      gone = true;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      observer?.disconnect();
      setLoaded(null);
      const leaving = instance;
      instance = null;
      if (!leaving) return;
      try {
        leaving.stopRendering();
      } catch {
        // Already torn down.
      }
      // Tearing a scene down is a few milliseconds of the runtime's work: the
      // screen that takes its place is drawn first.
      afterNextFrame(() => {
        try {
          leaving.cleanup();
        } catch {
          // Already torn down.
        }
      });
    };
  }, [runtime, canvas, src, stateMachine]);

  // Out of sight the scene keeps its state but draws nothing; back in sight it
  // goes on from where its time has got to.
  const rive = loaded && loaded.src === src && loaded.canvas === canvas ? loaded.rive : null;
  useEffect(() => {
    if (!rive) return;
    try {
      if (seen) rive.startRendering();
      else rive.stopRendering();
    } catch {
      // A scene torn down meanwhile draws nothing anyway.
    }
  }, [rive, seen]);

  return rive;
}
