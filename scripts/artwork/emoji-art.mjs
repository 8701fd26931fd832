// The 50 custom emoji, drawn in a 128 × 128 view. Each entry gives the
// shapes (painter's order) and how the animated scene moves them: `motion`
// moves the whole picture about its centre; a group with `anim` moves on its
// own. The still picture is the rest pose.
import { E, R, G, bar } from "./shapes.mjs";

const FACE = "#ffc83d";
const RIM = "#e09a12";
const INK = "#5b3a1a";
const WHITE = "#ffffff";
const TEAR = "#4fb3ff";
const SKIN = "#ffc83d";
const RED = "#ef3b4f";
const BLUSH = "#ff7a8a";

// ---- helpers ---------------------------------------------------------------
const face = (fill = FACE, rim = RIM) => E(64, 64, 112, 112, { fill, stroke: rim, sw: 4 });
const dotEyes = (y = 54, h = 18, dx = 20) => [E(64 - dx, y, 12, h, { fill: INK }), E(64 + dx, y, 12, h, { fill: INK })];
const happyEye = (cx, cy) => [bar(cx - 9, cy + 5, cx, cy - 4, 6, { fill: INK }), bar(cx, cy - 4, cx + 9, cy + 5, 6, { fill: INK })];
const closedEye = (cx, cy) => [bar(cx - 9, cy - 3, cx, cy + 3, 6, { fill: INK }), bar(cx, cy + 3, cx + 9, cy - 3, 6, { fill: INK })];
const smile = (cy = 78, w = 54, h = 34, bg = FACE) => [E(64, cy, w, h, { fill: INK }), E(64, cy - h * 0.32, w * 1.12, h * 0.86, { fill: bg })];
const frown = (cy = 90, w = 44, h = 28, bg = FACE) => [E(64, cy, w, h, { fill: INK }), E(64, cy + h * 0.32, w * 1.12, h * 0.86, { fill: bg })];
const laugh = (cy = 76, w = 60, h = 44, bg = FACE) => [
  E(64, cy, w, h, { fill: INK }),
  E(64, cy + h * 0.28, w * 0.5, h * 0.3, { fill: "#ff6b81" }),
  R(64, cy - h * 0.25, w + 4, h / 2, { fill: bg }),
  R(64, cy + 1, w - 6, 6, { fill: WHITE, r: 3 }),
];
const oMouth = (cy = 86, w = 18, h = 24) => E(64, cy, w, h, { fill: INK });
const flatMouth = (cy = 86, w = 34) => R(64, cy, w, 6, { r: 3, fill: INK });
const drop = (x, y, s = 1, fill = TEAR) => [E(x, y + 6 * s, 14 * s, 14 * s, { fill }), R(x, y, 10 * s, 10 * s, { rot: 45, r: 2, fill })];
const zed = (x, y, s) => [bar(x - s, y - s, x + s, y - s, s * 0.5, { fill: "#6c8cff" }), bar(x + s, y - s, x - s, y + s, s * 0.5, { fill: "#6c8cff" }), bar(x - s, y + s, x + s, y + s, s * 0.5, { fill: "#6c8cff" })];
// A polyline approximating an arc (degrees, clockwise from +x).
export const arc = (cx, cy, rx, ry, a0, a1, width, o, steps = 8) => {
  const pts = [];
  for (let i = 0; i <= steps; i++) {
    const a = ((a0 + ((a1 - a0) * i) / steps) * Math.PI) / 180;
    pts.push([cx + rx * Math.cos(a), cy + ry * Math.sin(a)]);
  }
  return pts.slice(1).map((p, i) => bar(pts[i][0], pts[i][1], p[0], p[1], width, o));
};
const star = (x, y, s, fill) => [R(x, y, s, s, { fill, r: s * 0.12 }), R(x, y, s, s, { fill, r: s * 0.12, rot: 45 })];
const around = (rot, kids) => G({ x: 64, y: 64, rot }, [G({ x: -64, y: -64 }, kids)]);
// A separately animated part, scaled and turned about its pivot (px, py).
const part = (name, anim, kids, pivot = {}) => {
  const { px = 64, py = 64 } = pivot;
  return G({ name, anim, x: px, y: py }, [G({ x: -px, y: -py }, kids)]);
};

const thumb = () => [
  R(34, 82, 18, 56, { r: 4, fill: "#3b82f6" }),
  R(72, 82, 60, 54, { r: 16, fill: SKIN, stroke: RIM, sw: 4 }),
  R(56, 44, 22, 52, { r: 11, rot: -12, fill: SKIN, stroke: RIM, sw: 4 }),
  bar(58, 72, 94, 72, 4, { fill: RIM }),
  bar(58, 86, 94, 86, 4, { fill: RIM }),
  bar(58, 100, 92, 100, 4, { fill: RIM }),
];

const hand = (x, y, rot) =>
  G({ x, y, rot }, [
    R(0, 8, 40, 46, { r: 14, fill: SKIN, stroke: RIM, sw: 3 }),
    ...[-14, -5, 4, 13].map((fx, i) => R(fx, -18 + (i === 0 || i === 3 ? 6 : 0), 10, 34, { r: 5, fill: SKIN, stroke: RIM, sw: 3 })),
    R(-24, 12, 10, 26, { r: 5, rot: -30, fill: SKIN, stroke: RIM, sw: 3 }),
  ]);

// ---- the pictures ----------------------------------------------------------
export const EMOJI_ART = {
  thumbsup: { motion: "nod", shapes: thumb() },
  thumbsdown: { motion: "nod", shapes: [around(180, thumb())] },
  heart: {
    motion: "pulse",
    shapes: [
      E(44, 50, 50, 50, { fill: RED }),
      E(84, 50, 50, 50, { fill: RED }),
      R(64, 70, 54, 54, { rot: 45, r: 6, fill: RED }),
      E(42, 44, 16, 10, { rot: -35, fill: WHITE, op: 0.55 }),
    ],
  },
  lol: {
    motion: "shake",
    shapes: [face(), happyEye(42, 50), happyEye(86, 50), laugh(), part("tears", { key: "y", values: [0, 6, 0] }, [drop(18, 44, 1.1), drop(110, 44, 1.1)])],
  },
  fire: {
    motion: "flicker",
    shapes: [
      E(64, 84, 84, 76, { fill: "#ff5a1f" }),
      R(64, 54, 58, 58, { rot: 45, r: 10, fill: "#ff5a1f" }),
      E(34, 58, 22, 34, { rot: -20, fill: "#ff5a1f" }),
      E(94, 56, 20, 30, { rot: 25, fill: "#ff5a1f" }),
      part("core", { key: "sy", values: [1, 1.12, 1] }, [E(64, 94, 50, 42, { fill: "#ffb020" }), R(64, 78, 34, 34, { rot: 45, r: 6, fill: "#ffb020" }), E(64, 100, 26, 22, { fill: "#fff1a8" })], { py: 114 }),
    ],
  },
  party: {
    motion: "wiggle",
    shapes: [
      R(46, 84, 30, 72, { rot: 40, r: 8, fill: "#8b5cf6" }),
      bar(30, 86, 52, 64, 6, { fill: "#fbbf24" }),
      bar(40, 100, 62, 78, 6, { fill: "#fbbf24" }),
      part("confetti", { key: "y", values: [0, -6, 0] }, [
        R(78, 30, 10, 16, { rot: 20, fill: "#ef4444" }),
        R(100, 50, 10, 16, { rot: -30, fill: "#22c55e" }),
        R(96, 20, 8, 12, { rot: 60, fill: "#3b82f6" }),
        E(70, 52, 10, 10, { fill: "#f59e0b" }),
        E(110, 76, 10, 10, { fill: "#ec4899" }),
        bar(64, 40, 84, 64, 4, { fill: "#06b6d4" }),
        bar(88, 82, 112, 94, 4, { fill: "#ef4444" }),
      ]),
    ],
  },
  clap: {
    motion: "pulse",
    shapes: [
      hand(54, 72, -18),
      hand(76, 70, 16),
      bar(20, 26, 28, 36, 5, { fill: "#f59e0b" }),
      bar(64, 12, 64, 24, 5, { fill: "#f59e0b" }),
      bar(108, 26, 100, 36, 5, { fill: "#f59e0b" }),
    ],
  },
  eyes: {
    motion: "none",
    shapes: [
      E(40, 64, 48, 76, { fill: WHITE, stroke: "#374151", sw: 4 }),
      E(88, 64, 48, 76, { fill: WHITE, stroke: "#374151", sw: 4 }),
      part("pupils", { key: "x", values: [0, 8, 8, -8, -8, 0] }, [E(44, 70, 22, 28, { fill: "#1f2937" }), E(92, 70, 22, 28, { fill: "#1f2937" }), E(48, 64, 6, 6, { fill: WHITE }), E(96, 64, 6, 6, { fill: WHITE })]),
    ],
  },
  thinking: {
    motion: "tilt",
    shapes: [
      face(),
      bar(30, 34, 52, 30, 6, { fill: INK }),
      bar(76, 38, 96, 40, 6, { fill: INK }),
      dotEyes(52),
      bar(52, 84, 80, 80, 6, { fill: INK }),
      R(58, 110, 34, 18, { r: 9, fill: SKIN, stroke: RIM, sw: 3 }),
      R(50, 96, 12, 30, { r: 6, rot: -25, fill: SKIN, stroke: RIM, sw: 3 }),
    ],
  },
  rocket: {
    motion: "lift",
    shapes: [
      around(45, [
        part("flame", { key: "sy", values: [1, 1.25, 1] }, [E(64, 112, 20, 30, { fill: "#ff7a1a" }), E(64, 110, 10, 18, { fill: "#ffd34d" })], { py: 98 }),
        R(44, 84, 16, 30, { r: 6, fill: RED }),
        R(84, 84, 16, 30, { r: 6, fill: RED }),
        E(64, 58, 38, 88, { fill: "#e8edf6", stroke: "#94a3b8", sw: 3 }),
        E(64, 22, 22, 20, { fill: RED }),
        E(64, 52, 18, 18, { fill: "#3b82f6", stroke: "#94a3b8", sw: 3 }),
        R(64, 94, 8, 20, { r: 4, fill: RED }),
      ]),
    ],
  },
  shipit: {
    motion: "hop",
    shapes: [
      R(64, 74, 88, 70, { r: 6, fill: "#c98a4b" }),
      R(64, 44, 96, 18, { r: 4, fill: "#a86f36" }),
      R(64, 66, 16, 86, { fill: "#edc88e" }),
      R(90, 88, 22, 14, { r: 2, fill: WHITE }),
      bar(84, 86, 96, 86, 2, { fill: "#9ca3af" }),
      bar(84, 91, 92, 91, 2, { fill: "#9ca3af" }),
    ],
  },
  coffee: {
    motion: "none",
    shapes: [
      E(64, 108, 100, 16, { fill: "#d1d5db" }),
      E(96, 78, 26, 30, { stroke: WHITE, sw: 7 }),
      E(96, 78, 26, 30, { stroke: "#9ca3af", sw: 2 }),
      R(58, 80, 62, 54, { r: 12, fill: WHITE, stroke: "#9ca3af", sw: 2 }),
      E(58, 56, 60, 12, { fill: "#6b3e1f" }),
      part("steam", { key: "y", values: [0, -8, 0] }, [
        ...arc(44, 30, 6, 10, 90, 270, 4, { fill: "#9ca3af", op: 0.8 }, 5),
        ...arc(62, 26, 6, 10, -90, 90, 4, { fill: "#9ca3af", op: 0.8 }, 5),
        ...arc(76, 30, 6, 10, 90, 270, 4, { fill: "#9ca3af", op: 0.8 }, 5),
      ]),
    ],
  },
  sleepy: {
    motion: "breathe",
    shapes: [face(), closedEye(42, 56), closedEye(86, 56), oMouth(88, 14, 14), part("zz", { key: "y", values: [0, -8, 0] }, [zed(100, 24, 8), zed(116, 6, 5)])],
  },
  ontime: {
    motion: "pulse",
    shapes: [R(64, 64, 104, 104, { r: 24, fill: "#22c55e" }), bar(36, 66, 56, 86, 14, { fill: WHITE }), bar(56, 86, 94, 42, 14, { fill: WHITE })],
  },
  late: {
    motion: "shake",
    shapes: [face(), happyEye(42, 54), happyEye(86, 54), laugh(80, 50, 34), part("sweat", { key: "y", values: [0, 8, 0] }, [drop(102, 24, 1.2)])],
  },
  deadline: {
    motion: "ring",
    shapes: [
      bar(34, 96, 24, 112, 7, { fill: "#374151" }),
      bar(94, 96, 104, 112, 7, { fill: "#374151" }),
      E(30, 28, 30, 22, { rot: -35, fill: "#f59e0b" }),
      E(98, 28, 30, 22, { rot: 35, fill: "#f59e0b" }),
      E(64, 68, 88, 88, { fill: RED }),
      E(64, 68, 68, 68, { fill: WHITE }),
      bar(64, 68, 64, 44, 6, { fill: "#1f2937" }),
      bar(64, 68, 80, 76, 6, { fill: "#1f2937" }),
      E(64, 68, 8, 8, { fill: RED }),
    ],
  },
  focus: {
    motion: "bob",
    shapes: [
      ...arc(64, 66, 44, 44, 180, 360, 10, { fill: "#374151" }, 10),
      R(22, 74, 22, 40, { r: 8, fill: "#8b5cf6" }),
      R(106, 74, 22, 40, { r: 8, fill: "#8b5cf6" }),
      R(14, 74, 10, 26, { r: 4, fill: "#374151" }),
      R(114, 74, 10, 26, { r: 4, fill: "#374151" }),
      part("notes", { key: "op", values: [1, 0.3, 1] }, [E(58, 78, 12, 9, { rot: -20, fill: "#3b82f6" }), bar(63, 77, 63, 56, 3, { fill: "#3b82f6" }), E(72, 86, 12, 9, { rot: -20, fill: "#3b82f6" }), bar(77, 85, 77, 62, 3, { fill: "#3b82f6" })]),
    ],
  },
  hundred: {
    motion: "pulse",
    shapes: [
      around(-10, [
        bar(26, 40, 26, 84, 10, { fill: "#ef233c" }),
        bar(18, 48, 26, 40, 8, { fill: "#ef233c" }),
        E(60, 62, 30, 48, { stroke: "#ef233c", sw: 9 }),
        E(98, 62, 30, 48, { stroke: "#ef233c", sw: 9 }),
        bar(18, 98, 112, 98, 7, { fill: "#ef233c" }),
        bar(24, 112, 104, 112, 7, { fill: "#ef233c" }),
      ]),
    ],
  },
  wave: {
    motion: "wave",
    shapes: [hand(62, 70, 0), ...arc(64, 70, 54, 54, 200, 240, 4, { fill: "#f59e0b" }, 3), ...arc(64, 70, 54, 54, -60, -20, 4, { fill: "#f59e0b" }, 3)],
  },
  mindblown: {
    motion: "shake",
    shapes: [
      face(),
      part("blast", { key: "s", values: [1, 1.15, 1] }, [E(40, 20, 36, 30, { fill: "#9ca3af" }), E(64, 12, 40, 30, { fill: "#d1d5db" }), E(88, 20, 36, 30, { fill: "#9ca3af" }), E(64, 24, 30, 20, { fill: "#ff7a1a" })], { py: 30 }),
      R(64, 34, 80, 8, { r: 4, fill: "#7c3aed" }),
      E(44, 58, 18, 18, { fill: WHITE, stroke: INK, sw: 4 }),
      E(84, 58, 18, 18, { fill: WHITE, stroke: INK, sw: 4 }),
      oMouth(90, 22, 22),
    ],
  },
  sad: { motion: "droop", shapes: [face(), dotEyes(52, 16), bar(30, 38, 48, 32, 5, { fill: INK }), bar(80, 32, 98, 38, 5, { fill: INK }), frown(94), part("tear", { key: "y", values: [0, 10, 0] }, [drop(42, 66, 0.9)])] },
  cool: {
    motion: "nod",
    shapes: [face(), R(44, 52, 34, 22, { r: 8, fill: "#111827" }), R(84, 52, 34, 22, { r: 8, fill: "#111827" }), bar(20, 46, 108, 46, 5, { fill: "#111827" }), R(38, 48, 10, 5, { r: 2, fill: WHITE, op: 0.6 }), smile(82, 46, 24)],
  },
  salute: {
    motion: "salute",
    shapes: [face(), dotEyes(58, 14), flatMouth(88, 30), R(26, 40, 18, 44, { r: 9, rot: -60, fill: SKIN, stroke: RIM, sw: 3 }), bar(22, 56, 8, 80, 12, { fill: SKIN, stroke: RIM, sw: 3 })],
  },
  bug: {
    motion: "crawl",
    shapes: [
      ...[24, 44, 64, 84].map((x) => bar(x, 86, x + 4, 100, 4, { fill: "#166534" })),
      ...[24, 44, 64, 84].map((x, i) => E(x, 80 - i * 2, 28, 28, { fill: i % 2 ? "#4ade80" : "#22c55e" })),
      E(102, 66, 34, 34, { fill: "#22c55e" }),
      bar(96, 50, 90, 30, 3, { fill: "#166534" }),
      bar(108, 50, 114, 30, 3, { fill: "#166534" }),
      E(90, 30, 7, 7, { fill: "#166534" }),
      E(114, 30, 7, 7, { fill: "#166534" }),
      E(96, 64, 7, 9, { fill: "#14532d" }),
      E(110, 64, 7, 9, { fill: "#14532d" }),
    ],
  },
  brb: { motion: "pulse", shapes: [R(64, 64, 104, 104, { r: 24, fill: "#3b82f6" }), R(48, 64, 16, 56, { r: 4, fill: WHITE }), R(80, 64, 16, 56, { r: 4, fill: WHITE })] },
  angry: {
    motion: "shake",
    shapes: [face("#ff7a45", "#d9480f"), bar(28, 38, 54, 50, 7, { fill: INK }), bar(100, 38, 74, 50, 7, { fill: INK }), dotEyes(60, 14, 22), frown(96, 40, 24, "#ff7a45")],
  },
  cry: {
    motion: "shake",
    shapes: [face(), closedEye(42, 50), closedEye(86, 50), part("streams", { key: "sy", values: [1, 1.2, 1] }, [R(38, 86, 14, 64, { r: 7, fill: TEAR, op: 0.9 }), R(90, 86, 14, 64, { r: 7, fill: TEAR, op: 0.9 })], { py: 56 }), E(64, 84, 30, 26, { fill: INK })],
  },
  wink: { motion: "tilt", shapes: [face(), E(44, 52, 12, 18, { fill: INK }), closedEye(86, 54), smile()] },
  shock: {
    motion: "shake",
    shapes: [
      face(),
      R(64, 30, 96, 40, { r: 20, fill: "#a5b4fc", op: 0.6 }),
      E(44, 52, 22, 26, { fill: WHITE, stroke: INK, sw: 3 }),
      E(84, 52, 22, 26, { fill: WHITE, stroke: INK, sw: 3 }),
      E(44, 54, 6, 6, { fill: INK }),
      E(84, 54, 6, 6, { fill: INK }),
      oMouth(90, 18, 28),
      E(16, 84, 24, 40, { rot: -10, fill: SKIN, stroke: RIM, sw: 3 }),
      E(112, 84, 24, 40, { rot: 10, fill: SKIN, stroke: RIM, sw: 3 }),
    ],
  },
  confused: {
    motion: "tilt",
    shapes: [face(), E(44, 54, 12, 18, { fill: INK }), E(84, 52, 16, 22, { fill: INK }), bar(72, 34, 94, 28, 5, { fill: INK }), bar(46, 90, 58, 84, 6, { fill: INK }), bar(58, 84, 70, 90, 6, { fill: INK }), bar(70, 90, 82, 84, 6, { fill: INK })],
  },
  shy: {
    motion: "sway",
    shapes: [face(), happyEye(42, 54), happyEye(86, 54), part("blush", { key: "op", values: [0.55, 0.9, 0.55] }, [E(30, 72, 20, 12, { fill: BLUSH }), E(98, 72, 20, 12, { fill: BLUSH })]), smile(80, 40, 24)],
  },
  nervous: {
    motion: "shiver",
    shapes: [face(), dotEyes(52, 16), R(64, 86, 60, 24, { r: 8, fill: WHITE, stroke: INK, sw: 4 }), bar(36, 86, 92, 86, 3, { fill: INK }), ...[48, 64, 80].map((x) => bar(x, 76, x, 96, 3, { fill: INK })), drop(104, 26, 1)],
  },
  sick: {
    motion: "droop",
    shapes: [face("#b5d96b", "#7aa334"), closedEye(42, 52), closedEye(86, 52), E(64, 84, 18, 12, { fill: INK }), bar(66, 84, 112, 100, 8, { fill: WHITE, stroke: "#9ca3af", sw: 2 }), E(112, 100, 12, 12, { fill: RED })],
  },
  facepalm: {
    motion: "sway",
    shapes: [face(), frown(94, 38, 22), R(60, 50, 70, 34, { r: 16, rot: -12, fill: SKIN, stroke: RIM, sw: 3 }), ...[0, 1, 2].map((i) => bar(34 + i * 18, 40 - i * 4, 48 + i * 18, 37 - i * 4, 3, { fill: RIM })), bar(96, 60, 112, 110, 16, { fill: SKIN, stroke: RIM, sw: 3 })],
  },
  shrug: {
    motion: "shrug",
    shapes: [
      E(64, 60, 84, 84, { fill: FACE, stroke: RIM, sw: 4 }),
      dotEyes(52, 14, 16),
      bar(44, 78, 76, 74, 6, { fill: INK }),
      bar(10, 92, 22, 112, 10, { fill: SKIN, stroke: RIM, sw: 3 }),
      bar(118, 92, 106, 112, 10, { fill: SKIN, stroke: RIM, sw: 3 }),
      E(12, 84, 20, 18, { fill: SKIN, stroke: RIM, sw: 3 }),
      E(116, 84, 20, 18, { fill: SKIN, stroke: RIM, sw: 3 }),
    ],
  },
  starstruck: {
    motion: "pulse",
    shapes: [face(), part("starl", { key: "rot", values: [0, 45, 0] }, star(42, 52, 24, "#ff9f1a"), { px: 42, py: 52 }),
      part("starr", { key: "rot", values: [0, -45, 0] }, star(86, 52, 24, "#ff9f1a"), { px: 86, py: 52 }), laugh(84, 48, 32)],
  },
  silly: {
    motion: "wiggle",
    shapes: [face(), E(42, 50, 20, 20, { fill: WHITE, stroke: INK, sw: 3 }), E(44, 52, 8, 8, { fill: INK }), closedEye(86, 52), E(64, 84, 56, 16, { fill: INK }), R(72, 96, 20, 26, { r: 10, rot: -12, fill: "#ff6b81" })],
  },
  proud: { motion: "tilt", shapes: [face(), closedEye(42, 54), closedEye(86, 54), bar(30, 36, 50, 32, 5, { fill: INK }), bar(78, 32, 98, 36, 5, { fill: INK }), smile(82, 40, 20)] },
  meeting: {
    motion: "flip",
    shapes: [
      R(64, 70, 96, 84, { r: 10, fill: WHITE, stroke: "#9ca3af", sw: 3 }),
      R(64, 36, 96, 22, { r: 8, fill: RED }),
      bar(42, 20, 42, 36, 6, { fill: "#374151" }),
      bar(86, 20, 86, 36, 6, { fill: "#374151" }),
      ...[0, 1, 2].flatMap((r) => [0, 1, 2, 3].map((c) => R(34 + c * 20, 62 + r * 18, 12, 10, { r: 2, fill: r === 1 && c === 2 ? "#3b82f6" : "#d1d5db" }))),
    ],
  },
  coding: {
    motion: "none",
    shapes: [
      R(64, 56, 92, 64, { r: 6, fill: "#1f2937", stroke: "#6b7280", sw: 4 }),
      R(64, 98, 116, 12, { r: 6, fill: "#9ca3af" }),
      part("code", { key: "op", values: [1, 0.4, 1] }, [
        bar(30, 38, 56, 38, 5, { fill: "#22c55e" }),
        bar(38, 50, 82, 50, 5, { fill: "#60a5fa" }),
        bar(38, 62, 70, 62, 5, { fill: "#f472b6" }),
        bar(30, 74, 48, 74, 5, { fill: "#fbbf24" }),
      ]),
    ],
  },
  gaming: {
    motion: "shake",
    shapes: [
      R(64, 70, 108, 58, { r: 29, fill: "#4b5563" }),
      R(36, 70, 28, 9, { r: 2, fill: "#e5e7eb" }),
      R(36, 70, 9, 28, { r: 2, fill: "#e5e7eb" }),
      E(88, 62, 11, 11, { fill: "#ef4444" }),
      E(100, 74, 11, 11, { fill: "#22c55e" }),
      E(76, 74, 11, 11, { fill: "#3b82f6" }),
      E(88, 86, 11, 11, { fill: "#fbbf24" }),
    ],
  },
  workout: {
    motion: "lift",
    shapes: [R(64, 64, 88, 10, { r: 4, fill: "#9ca3af" }), R(26, 64, 14, 56, { r: 4, fill: "#374151" }), R(102, 64, 14, 56, { r: 4, fill: "#374151" }), R(12, 64, 10, 36, { r: 3, fill: "#4b5563" }), R(116, 64, 10, 36, { r: 3, fill: "#4b5563" })],
  },
  lunch: {
    motion: "hop",
    shapes: [
      R(64, 96, 96, 20, { r: 10, fill: "#e0a458" }),
      R(64, 82, 100, 14, { r: 7, fill: "#7c3f1d" }),
      R(64, 72, 98, 8, { r: 4, rot: 3, fill: "#fcd34d" }),
      R(64, 64, 104, 10, { r: 5, fill: "#4ade80" }),
      E(64, 50, 96, 60, { fill: "#e0a458" }),
      R(64, 64, 96, 12, { fill: "#e0a458" }),
      ...[[44, 36], [64, 30], [84, 38], [54, 46], [76, 48]].map(([x, y]) => E(x, y, 7, 4, { rot: 20, fill: "#fff7e0" })),
    ],
  },
  travel: {
    motion: "fly",
    shapes: [
      around(-35, [
        R(64, 64, 20, 104, { r: 10, fill: "#e5eef9", stroke: "#60a5fa", sw: 3 }),
        R(64, 60, 104, 18, { r: 8, fill: "#60a5fa" }),
        R(64, 104, 48, 12, { r: 6, fill: "#60a5fa" }),
        E(64, 26, 10, 12, { fill: "#1e3a8a" }),
      ]),
    ],
  },
  reading: {
    motion: "nod",
    shapes: [
      R(62, 100, 96, 18, { r: 3, fill: "#3b82f6" }),
      R(62, 100, 86, 6, { fill: WHITE, op: 0.85 }),
      R(66, 80, 88, 18, { r: 3, rot: -4, fill: "#ef4444" }),
      R(66, 80, 78, 6, { rot: -4, fill: WHITE, op: 0.85 }),
      R(60, 60, 80, 18, { r: 3, rot: 3, fill: "#22c55e" }),
      R(60, 60, 70, 6, { rot: 3, fill: WHITE, op: 0.85 }),
      R(64, 34, 56, 22, { r: 3, rot: -8, fill: "#f59e0b" }),
    ],
  },
  idea: {
    motion: "none",
    shapes: [
      part("rays", { key: "op", values: [1, 0.2, 1] }, [bar(64, 4, 64, 12, 5, { fill: "#f59e0b" }), bar(20, 20, 26, 26, 5, { fill: "#f59e0b" }), bar(108, 20, 102, 26, 5, { fill: "#f59e0b" }), bar(6, 56, 14, 56, 5, { fill: "#f59e0b" }), bar(122, 56, 114, 56, 5, { fill: "#f59e0b" })]),
      R(64, 88, 30, 20, { r: 4, fill: "#ffe066" }),
      E(64, 54, 64, 64, { fill: "#ffe066", stroke: "#f59e0b", sw: 3 }),
      R(64, 102, 34, 10, { r: 4, fill: "#9ca3af" }),
      R(64, 113, 28, 10, { r: 4, fill: "#6b7280" }),
      E(52, 44, 12, 18, { rot: 20, fill: WHITE, op: 0.7 }),
    ],
  },
  trophy: {
    motion: "pulse",
    shapes: [
      E(30, 38, 28, 34, { stroke: "#e0a000", sw: 7 }),
      E(98, 38, 28, 34, { stroke: "#e0a000", sw: 7 }),
      E(64, 46, 64, 64, { fill: "#f5b800" }),
      R(64, 26, 64, 24, { r: 3, fill: "#f5b800" }),
      R(64, 84, 12, 20, { fill: "#e0a000" }),
      R(64, 100, 44, 14, { r: 3, fill: "#7c3f1d" }),
      R(64, 112, 60, 10, { r: 3, fill: "#5b2e12" }),
      star(64, 44, 20, "#fff1a8"),
    ],
  },
  call: {
    motion: "ring",
    shapes: [
      E(64, 64, 112, 112, { fill: "#22c55e" }),
      around(-30, [
        ...arc(78, 64, 34, 34, 120, 240, 14, { fill: WHITE }, 8),
        R(66, 32, 34, 18, { r: 8, rot: 30, fill: WHITE }),
        R(66, 96, 34, 18, { r: 8, rot: -30, fill: WHITE }),
      ]),
    ],
  },
  writing: {
    motion: "write",
    shapes: [
      ...arc(40, 104, 12, 8, 180, 360, 4, { fill: "#3b82f6" }, 5),
      ...arc(64, 104, 12, 8, 0, 180, 4, { fill: "#3b82f6" }, 5),
      around(45, [
        R(64, 56, 22, 70, { fill: "#fbbf24" }),
        R(64, 16, 22, 12, { r: 4, fill: "#f472b6" }),
        R(64, 25, 22, 8, { fill: "#9ca3af" }),
        R(64, 94, 16, 16, { rot: 45, r: 2, fill: "#f5d0a0" }),
        R(64, 91, 22, 8, { fill: "#fbbf24" }),
        R(64, 102, 6, 6, { rot: 45, fill: "#374151" }),
      ]),
    ],
  },
  music: {
    motion: "bob",
    shapes: [
      R(70, 26, 54, 12, { r: 3, rot: -10, fill: "#8b5cf6" }),
      bar(46, 34, 46, 92, 7, { fill: "#8b5cf6" }),
      bar(94, 26, 94, 84, 7, { fill: "#8b5cf6" }),
      E(36, 94, 26, 20, { rot: -20, fill: "#8b5cf6" }),
      E(84, 86, 26, 20, { rot: -20, fill: "#8b5cf6" }),
    ],
  },
};

// Whole-picture motions (about the centre), as keyframe values over one loop.
export const MOTIONS = {
  none: [],
  nod: [{ key: "rot", values: [0, -10, 0, 6, 0] }],
  pulse: [{ key: "s", values: [1, 1.12, 1, 1.06, 1] }],
  shake: [{ key: "x", values: [0, -4, 4, -4, 4, 0] }],
  flicker: [{ key: "sy", values: [1, 1.06, 0.97, 1.04, 1] }],
  wiggle: [{ key: "rot", values: [0, 12, -12, 8, 0] }],
  tilt: [{ key: "rot", values: [0, -8, -8, 0] }],
  lift: [{ key: "y", values: [0, -8, 0] }],
  hop: [{ key: "y", values: [0, -12, 0, -4, 0] }],
  breathe: [{ key: "s", values: [1, 1.04, 1] }],
  ring: [{ key: "rot", values: [0, -8, 8, -8, 8, 0] }],
  bob: [{ key: "y", values: [0, -5, 0, 5, 0] }],
  wave: [{ key: "rot", values: [0, 18, -6, 18, 0] }],
  droop: [{ key: "y", values: [0, 4, 0] }],
  salute: [{ key: "rot", values: [0, -4, 0] }],
  crawl: [{ key: "x", values: [0, 6, 0] }],
  sway: [{ key: "rot", values: [0, -6, 6, 0] }],
  shiver: [{ key: "x", values: [0, -2, 2, -2, 2, -2, 2, 0] }],
  shrug: [{ key: "y", values: [0, -6, 0] }, { key: "s", values: [1, 1.04, 1] }],
  flip: [{ key: "sx", values: [1, 0.85, 1] }],
  fly: [{ key: "x", values: [0, 6, 0] }, { key: "y", values: [0, -6, 0] }],
  write: [{ key: "rot", values: [0, 4, -4, 0] }],
};
