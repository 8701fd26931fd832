// The brand scene: the logo mark with its hand sweeping round and its dots
// pulsing. Number input "surface": 0 light colours, 1 dark colours.
import { buildScene, spread } from "./riv.mjs";
import { LOGO_COLORS, mark } from "./logo-art.mjs";

const FRAMES = 120;

export function velmoScene() {
  const { shapes, parts } = mark(LOGO_COLORS.light);
  const animations = ["light", "dark"].map((surface) => {
    const c = LOGO_COLORS[surface];
    const tracks = [
      { target: parts.hand, key: "rot", keys: spread([0, 360], FRAMES) },
      { target: parts.dotGroup, key: "op", keys: spread([1, 0.35, 1], FRAMES) },
      { target: parts.wedge, key: "fill", keys: [[0, c.wedge]] },
      ...parts.hotShapes.map((s) => ({ target: s, key: "fill", keys: [[0, c.hot]] })),
    ];
    return { name: surface, frames: FRAMES, loop: 1, tracks };
  });
  return buildScene({
    artboard: { name: "Velmo", width: 97, height: 97 },
    tree: shapes,
    animations,
    machine: { name: "Velmo", input: "surface", values: [0, 1] },
  });
}
