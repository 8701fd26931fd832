import { useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { clampWidth, SIDEBAR_DEFAULT, SIDEBAR_MAX, SIDEBAR_MIN, SIDEBAR_STEP } from "./sidebarWidth";

/** The sidebar's edge: drag it, or use the arrow keys, to change the width; a double click resets it. */
export function SidebarGrip({ width, onWidth }: { width: number; onWidth: (px: number) => void }) {
  const drag = useRef<{ pointer: number; startX: number; startWidth: number } | null>(null);
  const [dragging, setDragging] = useState(false);

  const down = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    drag.current = { pointer: e.pointerId, startX: e.clientX, startWidth: width };
    e.currentTarget.setPointerCapture?.(e.pointerId);
    setDragging(true);
  };
  const move = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current;
    if (!d || d.pointer !== e.pointerId) return;
    onWidth(clampWidth(d.startWidth + e.clientX - d.startX));
  };
  const up = (e: PointerEvent<HTMLDivElement>) => {
    if (drag.current?.pointer !== e.pointerId) return;
    drag.current = null;
    e.currentTarget.releasePointerCapture?.(e.pointerId);
    setDragging(false);
  };
  const key = (e: KeyboardEvent<HTMLDivElement>) => {
    const step = e.key === "ArrowLeft" ? -SIDEBAR_STEP : e.key === "ArrowRight" ? SIDEBAR_STEP : 0;
    if (step === 0) return;
    e.preventDefault();
    onWidth(clampWidth(width + step));
  };

  return (
    <div
      className="bv-sidebar-grip"
      role="separator"
      aria-orientation="vertical"
      aria-label="Resize the sidebar"
      aria-valuemin={SIDEBAR_MIN}
      aria-valuemax={SIDEBAR_MAX}
      aria-valuenow={width}
      tabIndex={0}
      data-dragging={dragging ? "" : undefined}
      onPointerDown={down}
      onPointerMove={move}
      onPointerUp={up}
      onPointerCancel={up}
      onKeyDown={key}
      onDoubleClick={() => onWidth(SIDEBAR_DEFAULT)}
    />
  );
}
