import type { CSSProperties } from "react";
import { mergeClasses } from "./classes";

export type LogoSize = "sm" | "md" | "lg" | "xl";
export type LogoSurface = "auto" | "light" | "dark";

export const LOGO_HEIGHT: Record<LogoSize, number> = { sm: 32, md: 40, lg: 48, xl: 64 };
// Speed lines stay about one screen pixel thick at every size.
const LINE_WIDTH: Record<LogoSize, number> = { sm: 3, md: 2.4, lg: 2, xl: 1.6 };
const VIEW_W = 203;
const VIEW_H = 97;

export type LogoProps = { size?: LogoSize; surface?: LogoSurface; className?: string };

/** The mark and wordmark; colours come from --logo-ink, --logo-hot and --logo-wedge by surface. */
export function Logo({ size = "md", surface = "auto", className }: LogoProps) {
  const height = LOGO_HEIGHT[size];
  const width = Math.round((height * VIEW_W) / VIEW_H);
  const style: CSSProperties = { height, width };
  return (
    <svg
      className={mergeClasses("bv-logo", className)}
      data-size={size}
      data-surface={surface}
      viewBox={`0 0 ${VIEW_W} ${VIEW_H}`}
      width={width}
      height={height}
      style={style}
      role="img"
      aria-label="Torvane"
    >
      {/* Stopwatch mark: wedge of elapsed time, open dial, stem and crown. */}
      <path d="M44 56 L44 27 A29 29 0 0 1 70.6 44.4 Z" fill="var(--logo-wedge)" />
      <path
        d="M23.5 76.5 A29 29 0 1 1 64.5 76.5"
        fill="none"
        stroke="var(--logo-hot)"
        strokeWidth={6}
        strokeLinecap="round"
      />
      <path d="M44 21 V13 M35 10 H53" fill="none" stroke="var(--logo-hot)" strokeWidth={5} strokeLinecap="square" />
      <circle cx={44} cy={56} r={4} fill="var(--logo-hot)" />
      <circle cx={44} cy={88} r={2.6} fill="var(--logo-hot)" />
      <circle cx={14} cy={56} r={2.2} fill="var(--logo-hot)" />
      {/* Wordmark with its speed lines: tall letters at their natural width,
          so the word stays readable down to the 32 px logo. */}
      <text
        transform="translate(84 66) scale(1 1.32)"
        fill="var(--logo-ink)"
        style={{ fontFamily: "var(--hud-display)" }}
        fontSize={26}
        fontWeight={700}
        fontStyle="italic"
        letterSpacing={0.6}
        textLength={112}
        lengthAdjust="spacing"
      >
        TORVANE
      </text>
      <g stroke="var(--logo-ink)" strokeWidth={LINE_WIDTH[size]} strokeLinecap="round" fill="none">
        <path d="M88 75 H198" />
        <path d="M102 81 H190" opacity={0.7} />
        <path d="M116 87 H180" opacity={0.45} />
      </g>
    </svg>
  );
}
