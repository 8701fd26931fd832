import { useEffect, useState } from "react";
import type { Rive } from "@rive-app/canvas-lite";
import { mergeClasses } from "../classes";
import { useReducedMotion } from "../motion";
import { useGround, type Ground } from "../theme";
import { DEFAULT_MOOD, moodIndex, type Mood } from "./moods";
import { MASCOT_SCENES } from "./rive";
import { useRiveRuntime, useRiveScene, writeNumberInput } from "./scene";

/** Under reduced motion a mood plays just long enough to reach its pose. */
export const STILL_POSE_MS = 450;

export type MascotViewProps = {
  mood?: Mood;
  className?: string;
  onLoad?: (rive: Rive) => void;
  ground?: Ground;
};

export function MascotView({ mood = DEFAULT_MOOD, className, onLoad, ground }: MascotViewProps) {
  const [documentGround] = useGround();
  const still = useReducedMotion();
  const runtime = useRiveRuntime(true);
  const [canvas, setCanvas] = useState<HTMLCanvasElement | null>(null);
  const rive = useRiveScene({
    runtime,
    canvas,
    src: MASCOT_SCENES[ground ?? documentGround],
    stateMachine: "Mascot",
    onLoad,
  });

  useEffect(() => {
    if (!rive) return;
    writeNumberInput(rive, "Mascot", "mood", moodIndex(mood));
    try {
      rive.play();
    } catch {
      return;
    }
    if (!still) return;
    const timer = setTimeout(() => {
      try {
        rive.pause();
      } catch {
        // Gone already.
      }
    }, STILL_POSE_MS);
    return () => clearTimeout(timer);
  }, [rive, mood, still]);

  return (
    <div className={mergeClasses("bv-mascot", className)} aria-hidden="true" data-mood={mood}>
      {runtime && <canvas ref={setCanvas} className="bv-mascot-canvas" />}
    </div>
  );
}
