import { useEffect, useRef, useState } from "react";
import { mergeClasses } from "../classes";
import { useReducedMotion } from "../motion";
import { EMOJI_FALLBACK, EMOJI_LABELS, emojiPicture, emojiToken, isCustomEmoji } from "./emoji";
import { backingPixels, emojiRenderers, sizeClassOf } from "./emojiRenderers";

/** Emoji this close to the visible area already count as visible. */
export const VISIBLE_MARGIN_PX = 80;
export const DEFAULT_EMOJI_SIZE = 22;

export type BrandEmojiProps = {
  name: string;
  /** CSS pixels across. */
  size?: number;
  play?: "hover" | "visible";
  className?: string;
  titled?: boolean;
};

/** Tracks whether an element lies within the margin of the visible area, while `enabled`. */
function useNearView(element: Element | null, enabled: boolean): boolean {
  const [near, setNear] = useState(false);
  useEffect(() => {
    if (!enabled || !element || typeof IntersectionObserver === "undefined") {
      setNear(false);
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        const last = entries[entries.length - 1];
        if (last) setNear(last.isIntersecting);
      },
      { rootMargin: VISIBLE_MARGIN_PX + "px" },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [element, enabled]);
  return enabled && near;
}

/** Keeps a live canvas's backing store matched to its displayed box. */
function fitBacking(canvas: HTMLCanvasElement, fallbackSize: number): void {
  const box = canvas.getBoundingClientRect();
  const shown = Math.max(box.width, box.height) || fallbackSize;
  const pixels = backingPixels(shown, window.devicePixelRatio);
  if (canvas.width !== pixels) canvas.width = pixels;
  if (canvas.height !== pixels) canvas.height = pixels;
}

export function BrandEmoji({ name, size = DEFAULT_EMOJI_SIZE, play = "hover", className, titled = true }: BrandEmojiProps) {
  const known = isCustomEmoji(name);
  const still = useReducedMotion();
  const [failed, setFailed] = useState(false);
  const [hovered, setHovered] = useState(false);
  const [playing, setPlaying] = useState(false);
  const [root, setRoot] = useState<HTMLSpanElement | null>(null);
  const [live, setLive] = useState<HTMLCanvasElement | null>(null);
  const animates = known && !still && !failed;
  const near = useNearView(root, animates && play === "visible");
  const active = animates && (hovered || near);
  const sizeClass = sizeClassOf(size);
  const sizeRef = useRef(size);
  sizeRef.current = size;

  useEffect(() => {
    setFailed(false);
  }, [name]);

  useEffect(() => {
    if (!active || !live) return;
    fitBacking(live, sizeRef.current);
    const observer =
      typeof ResizeObserver !== "undefined" ? new ResizeObserver(() => fitBacking(live, sizeRef.current)) : null;
    observer?.observe(live);
    const unregister = emojiRenderers().register(name, sizeClass, live, () => setPlaying(true));
    return () => {
      observer?.disconnect();
      unregister();
      setPlaying(false);
    };
  }, [active, live, name, sizeClass]);

  if (!known) return <span className={mergeClasses("bv-brask-emoji", className)}>{emojiToken(name)}</span>;

  const label = EMOJI_LABELS[name];
  const tooltip = emojiToken(name) + " " + label;

  if (failed) {
    return (
      <span
        role="img"
        aria-label={label}
        title={tooltip}
        className={mergeClasses("bv-brask-emoji", className)}
        data-failed=""
        style={{ fontSize: Math.round(size * 0.86), lineHeight: size + "px" }}
      >
        {EMOJI_FALLBACK[name]}
      </span>
    );
  }

  return (
    <span
      ref={setRoot}
      className={mergeClasses("bv-brask-emoji", className)}
      data-playing={playing ? "" : undefined}
      style={{ width: size, height: size }}
      onPointerEnter={animates ? () => setHovered(true) : undefined}
      onPointerLeave={animates ? () => setHovered(false) : undefined}
    >
      <img
        src={emojiPicture(name)}
        width={size}
        height={size}
        alt={label}
        role="img"
        title={titled ? tooltip : undefined}
        draggable={false}
        onDragStart={(e) => e.preventDefault()}
        onError={() => setFailed(true)}
      />
      {active && <canvas ref={setLive} className="bv-brask-emoji-live" aria-hidden="true" />}
    </span>
  );
}
