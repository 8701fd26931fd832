// The animation runtime is a script asset of its own, loaded on first use.
// Its renderer module comes from our own asset table: the runtime would
// otherwise fall back to a public CDN, which the page must never reach.
import type { Ground } from "../theme";

export type RiveRuntime = typeof import("@rive-app/canvas-lite");

export const RIVE_WASM_URL = "/rive/rive.wasm";

export const MASCOT_SCENES: Record<Ground, string> = {
  light: "/rive/brask-mascot.riv",
  dark: "/rive/brask-mascot-dark.riv",
};
export const FRAME_SCENES: Record<Ground, string> = {
  light: "/rive/brask-frame.riv",
  dark: "/rive/brask-frame-dark.riv",
};
export const EMOJI_SCENE = "/rive/brask-emoji.riv";

let runtime: Promise<RiveRuntime> | null = null;

export function configureRuntime(rive: RiveRuntime): RiveRuntime {
  const loader = rive.RuntimeLoader;
  loader.setWasmUrl(RIVE_WASM_URL);
  loader.setWasmFallbackUrl(RIVE_WASM_URL);
  // Our scenes are driven by number inputs; the runtime nags about them on every read.
  rive.Rive.suppressDeprecationWarnings = ["state-machine-inputs"];
  return rive;
}

/** The runtime, loaded once per page; every caller shares the one promise. */
export function loadRive(): Promise<RiveRuntime> {
  if (!runtime) runtime = import("@rive-app/canvas-lite").then(configureRuntime);
  return runtime;
}
