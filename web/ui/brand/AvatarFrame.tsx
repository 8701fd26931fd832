import { useEffect, useState, type ReactNode } from "react";
import { mergeClasses } from "../classes";
import { useReducedMotion } from "../motion";
import { useGround } from "../theme";
import { FRAME_SCENES } from "./rive";
import { useRiveRuntime, useRiveScene, writeNumberInput } from "./scene";

export const MAX_LEVEL = 4;

/** Levels are whole numbers from 0 (no frame) to 4. */
export function frameLevel(level: number | null | undefined): number {
  if (typeof level !== "number" || !Number.isFinite(level)) return 0;
  return Math.min(MAX_LEVEL, Math.max(0, Math.trunc(level)));
}

export type AvatarFrameProps = { children?: ReactNode; level?: number | null; className?: string };

export function AvatarFrame({ children, level, className }: AvatarFrameProps) {
  const lvl = frameLevel(level);
  const [ground] = useGround();
  const still = useReducedMotion();
  const runtime = useRiveRuntime(!still);
  const [canvas, setCanvas] = useState<HTMLCanvasElement | null>(null);
  const showScene = !still && runtime !== null;
  const rive = useRiveScene({
    runtime,
    canvas: showScene ? canvas : null,
    src: FRAME_SCENES[ground],
    stateMachine: "Frame",
  });

  useEffect(() => {
    if (rive) writeNumberInput(rive, "Frame", "level", lvl);
  }, [rive, lvl]);

  return (
    <div className={mergeClasses("bv-avatar-frame", className)} data-level={lvl} data-live={showScene && rive ? "" : undefined}>
      {children}
      {showScene && (
        <div className="bv-avatar-frame-scene" aria-hidden="true">
          <canvas ref={setCanvas} />
        </div>
      )}
    </div>
  );
}
