// The avatar frame on a 200 × 200 artboard: the avatar fills the middle
// 152 × 152 (the scene box reaches 15.8 % beyond it on every side). Each
// level is one looping animation that shows only that level's group; the
// frame grows richer from level 1 to 4. Colours follow the static frame
// colours of the style sheet for the same ground.
import { R, G, bar } from "./shapes.mjs";
import { buildScene, spread } from "./riv.mjs";

const FRAMES = 120;
const C = 100; // centre
const OUT = 162; // outline square, just outside the 152 px avatar

export const FRAME_COLORS = {
  light: { 1: "#9a5522", 2: "#6c7680", 3: "#b88a00", 4: "#0f7c8a", glow3: "#f5b8008c", glow4: "#35b4c48c", shine: "#ffffff" },
  dark: { 1: "#d08b4f", 2: "#c9d1d9", 3: "#ffd92e", 4: "#8fe6f2", glow3: "#ffaa0099", glow4: "#5fd4e6a6", shine: "#ffffff" },
};

const outline = (size, sw, stroke, o = {}) => R(C, C, size, size, { stroke, sw, ...o });
const pivot = (name, px, py, kids, o = {}) => G({ name, x: px, y: py, ...o }, [G({ x: -px, y: -py }, kids)]);
const brackets = (size, len, width, fill) => {
  const h = size / 2;
  return [[-1, -1], [1, -1], [-1, 1], [1, 1]].flatMap(([sx, sy]) => {
    const x = C + sx * h, y = C + sy * h;
    return [bar(x, y, x - sx * len, y, width, { fill }), bar(x, y, x, y - sy * len, width, { fill })];
  });
};
const sparkle = (name, x, y, s, fill) => pivot(name, x, y, [R(x, y, s, s / 4, { r: s / 8, fill }), R(x, y, s / 4, s, { r: s / 8, fill })]);

function levels(colors) {
  const tracks = { 1: [], 2: [], 3: [], 4: [] };
  const t = (lvl, target, key, values) => tracks[lvl].push({ target, key, values });

  // Level 1: a plain outline that breathes.
  const l1line = outline(OUT, 4, colors[1]);
  const l1 = G({ name: "level1", op: 0 }, [l1line, ...[[-1, -1], [1, -1], [-1, 1], [1, 1]].map(([sx, sy]) => R(C + sx * 81, C + sy * 81, 8, 8, { fill: colors[1] }))]);
  t(1, l1line, "op", [1, 0.65, 1]);

  // Level 2: outline and corner brackets that pulse outwards.
  const l2br = pivot("brackets2", C, C, brackets(176, 26, 6, colors[2]));
  const l2 = G({ name: "level2", op: 0 }, [outline(OUT, 5, colors[2]), l2br]);
  t(2, l2br, "s", [1, 1.03, 1]);

  // A bright dash that runs along one edge.
  const runner = (name, x0, y0, x1, y1, fill) => {
    const horizontal = y0 === y1;
    const g = G({ name, x: x0, y: y0 }, [R(0, 0, horizontal ? 26 : 5, horizontal ? 5 : 26, { r: 2.5, fill })]);
    return { g, x: [0, x1 - x0], y: [0, y1 - y0] };
  };

  // Level 3: gold glow, outline, brackets, two runners and twinkling sparkles.
  const glow3 = outline(174, 12, colors.glow3);
  const r3a = runner("run3a", 36, C - 81, 164, C - 81, colors.shine);
  const r3b = runner("run3b", 164, C + 81, 36, C + 81, colors.shine);
  const sp3 = [sparkle("sp3a", 12, 12, 18, colors[3]), sparkle("sp3b", 188, 188, 18, colors[3])];
  const l3 = G({ name: "level3", op: 0 }, [glow3, outline(OUT, 5, colors[3]), brackets(178, 30, 6, colors[3]), r3a.g, r3b.g, sp3]);
  t(3, glow3, "op", [0.4, 1, 0.4]);
  for (const r of [r3a, r3b]) { t(3, r.g, "x", r.x); t(3, r.g, "op", [0, 1, 1, 0]); }
  t(3, sp3[0], "s", [0.4, 1.2, 0.4]);
  t(3, sp3[1], "s", [1.2, 0.4, 1.2]);

  // Level 4: double outline, stronger glow, runners on every edge, turning gems.
  const glow4 = outline(176, 16, colors.glow4);
  const r4 = [
    runner("run4a", 36, C - 81, 164, C - 81, colors.shine),
    runner("run4b", C + 81, 36, C + 81, 164, colors.shine),
    runner("run4c", 164, C + 81, 36, C + 81, colors.shine),
    runner("run4d", C - 81, 164, C - 81, 36, colors.shine),
  ];
  const gems = [[-1, -1], [1, -1], [-1, 1], [1, 1]].map(([sx, sy], i) =>
    pivot(`gem${i}`, C + sx * 88, C + sy * 88, [R(C + sx * 88, C + sy * 88, 13, 13, { rot: 45, r: 2, fill: colors[4], stroke: colors.shine, sw: 2 })]));
  const sp4 = [[C, 4], [196, C], [C, 196], [4, C]].map(([x, y], i) => sparkle(`sp4${i}`, x, y, 14, colors[4]));
  const l4 = G({ name: "level4", op: 0 }, [glow4, outline(OUT, 5, colors[4]), outline(180, 2, colors[4]), brackets(180, 34, 6, colors[4]), r4.map((r) => r.g), gems, sp4]);
  t(4, glow4, "op", [0.45, 1, 0.45]);
  for (const r of r4) { t(4, r.g, "x", r.x); t(4, r.g, "y", r.y); t(4, r.g, "op", [0, 1, 1, 0]); }
  gems.forEach((g, i) => t(4, g, "rot", i % 2 ? [0, -90, -180] : [0, 90, 180]));
  sp4.forEach((s, i) => t(4, s, "s", i % 2 ? [1.2, 0.3, 1.2] : [0.3, 1.2, 0.3]));

  return { groups: [l1, l2, l3, l4], tracks };
}

export function frameScene(variant) {
  const { groups, tracks } = levels(FRAME_COLORS[variant]);
  const animations = [0, 1, 2, 3, 4].map((level) => {
    const list = groups.map((g, i) => ({ target: g, key: "op", keys: [[0, i + 1 === level ? 1 : 0]] }));
    for (const { target, key, values } of tracks[level] ?? []) {
      const base = key === "x" || key === "y" || key === "rot" ? target[key] ?? 0 : 0;
      list.push({ target, key, keys: spread(values.map((v) => base + v), FRAMES) });
    }
    return { name: `level${level}`, frames: FRAMES, loop: 1, tracks: list };
  });
  return buildScene({
    artboard: { name: "Frame", width: 200, height: 200 },
    tree: groups,
    animations,
    machine: { name: "Frame", input: "level", mixMs: 200, values: [0, 1, 2, 3, 4] },
  });
}
