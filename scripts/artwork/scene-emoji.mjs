// The custom emoji scene: every picture of emoji-art.mjs under its own node,
// one looping animation per emoji that shows only that node and moves it.
import { createRequire } from "node:module";
import { G } from "./shapes.mjs";
import { buildScene, spread } from "./riv.mjs";
import { EMOJI_ART, MOTIONS } from "./emoji-art.mjs";

const lists = createRequire(import.meta.url)("./lists.json");
const FRAMES = 72;

// Keyframe values of an animated property: offsets for x/y/rot, factors for scales.
export function track(target, key, values) {
  const base = key === "x" || key === "y" || key === "rot" ? target[key] ?? 0 : 1;
  const keys = (v) => spread(v.map((d) => (key === "op" ? d : key === "x" || key === "y" || key === "rot" ? base + d : (key === "s" ? 1 : target[key] ?? 1) * d)), FRAMES);
  return { target, key, keys: keys(values) };
}

function animatedParts(nodes, out = []) {
  for (const n of nodes.flat(Infinity)) {
    if (n?.k !== "g") continue;
    if (n.anim) out.push(n);
    animatedParts(n.kids, out);
  }
  return out;
}

export function emojiScene() {
  const roots = lists.emoji.map((name, i) => G({ name, x: 64, y: 64, op: i === 0 ? 1 : 0 }, [G({ x: -64, y: -64 }, EMOJI_ART[name].shapes)]));
  const animations = lists.emoji.map((name, i) => {
    const art = EMOJI_ART[name];
    const tracks = roots.map((r, j) => ({ target: r, key: "op", keys: [[0, j === i ? 1 : 0]] }));
    for (const m of MOTIONS[art.motion]) tracks.push(track(roots[i], m.key, m.values));
    for (const p of animatedParts(art.shapes)) tracks.push(track(p, p.anim.key, p.anim.values));
    return { name, frames: FRAMES, loop: 1, tracks };
  });
  return buildScene({
    artboard: { name: "Emoji", width: 128, height: 128 },
    tree: roots,
    animations,
    machine: { name: "Emoji", input: "emoji", values: lists.emoji.map((_, i) => i) },
  });
}
