// The mascot: a round stopwatch-bodied character on a 240 × 200 artboard
// (the 6 : 5 box it is shown in). Every mood is one looping animation that
// sets the whole pose (body, face, arms and which props show); every
// animation keys every posed property, so switching moods never leaves
// parts of the previous pose behind.
import { createRequire } from "node:module";
import { E, R, G, bar, recolor } from "./shapes.mjs";
import { buildScene, spread } from "./riv.mjs";

const lists = createRequire(import.meta.url)("./lists.json");
const FRAMES = 90;

export const PALETTES = {
  light: { BODY: "#f5c518", RIM: "#1e1a14", INK: "#1e1a14", LIMB: "#1e1a14", HOT: "#b8320f", COOL: "#2f6fd6", GOOD: "#1f9d55", CHEEK: "#ff8a7a", PAPER: "#ffffff", TEAR: "#3b9cff", PROP: "#1e1a14", SHADOW: "#1e1a1426", GREY: "#8a8f98" },
  dark: { BODY: "#ffd92e", RIM: "#e0a800", INK: "#1e1a14", LIMB: "#ffd92e", HOT: "#ff6a4d", COOL: "#6ea8ff", GOOD: "#3ddc84", CHEEK: "#ff8a7a", PAPER: "#f1f2f4", TEAR: "#6ec0ff", PROP: "#f1f2f4", SHADOW: "#00000066", GREY: "#b4b9c2" },
};

// Pivot helper: a group turned and scaled about (px, py).
const pivot = (name, px, py, kids) => {
  const g = G({ name, x: px, y: py }, [G({ x: -px, y: -py }, kids)]);
  return g;
};
const star = (x, y, s, fill) => [R(x, y, s, s, { fill, r: s * 0.12 }), R(x, y, s, s, { fill, r: s * 0.12, rot: 45 })];
const drop = (x, y, s, fill) => [E(x, y + 6 * s, 14 * s, 14 * s, { fill }), R(x, y, 10 * s, 10 * s, { rot: 45, r: 2, fill })];
const arcBars = (cx, cy, r, a0, a1, width, o, steps = 6) => {
  const pts = [];
  for (let i = 0; i <= steps; i++) {
    const a = ((a0 + ((a1 - a0) * i) / steps) * Math.PI) / 180;
    pts.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
  }
  return pts.slice(1).map((p, i) => bar(pts[i][0], pts[i][1], p[0], p[1], width, o));
};
const question = (x, y, fill) => [...arcBars(x, y, 9, 200, 430, 5, { fill }, 7), bar(x, y + 9, x, y + 15, 5, { fill }), E(x, y + 24, 6, 6, { fill })];

function rig() {
  const P = {}; // named parts that animations address
  const part = (name, node) => (P[name] = node);

  // Props held in the right hand (drawn with the arm).
  const handR = [186, 146];
  const heldPencil = part("pencil", pivot("pencil", ...handR, [R(196, 132, 8, 36, { rot: 35, fill: "HOT" }), R(186, 147, 7, 7, { rot: 80, fill: "INK" })]));
  const heldGlass = part("glass", pivot("glass", ...handR, [bar(186, 146, 198, 128, 6, { fill: "PROP" }), E(206, 114, 24, 24, { fill: "#ffffff44", stroke: "PROP", sw: 5 })]));
  const heldMail = part("mail", pivot("mail", ...handR, [R(196, 132, 34, 24, { r: 3, fill: "PAPER", stroke: "PROP", sw: 3 }), bar(181, 122, 196, 134, 3, { fill: "PROP" }), bar(196, 134, 211, 122, 3, { fill: "PROP" })]));
  const heldCoin = part("coin", pivot("coin", 200, 126, [E(200, 126, 26, 26, { fill: "#f5b800", stroke: "#b88a00", sw: 3 }), R(200, 126, 5, 13, { r: 2, fill: "#b88a00" })]));

  const armL = part("armL", pivot("armL", 78, 118, [bar(78, 118, 56, 146, 9, { fill: "LIMB" }), E(54, 148, 15, 15, { fill: "LIMB" })]));
  const armR = part("armR", pivot("armR", 162, 118, [bar(162, 118, 184, 146, 9, { fill: "LIMB" }), E(186, 148, 15, 15, { fill: "LIMB" }), heldPencil, heldGlass, heldMail, heldCoin]));

  const eye = (name, x) => part(name, pivot(name, x, 104, [E(x, 104, 13, 19, { fill: "INK" }), E(x + 2, 99, 4, 5, { fill: "#ffffff" })]));
  const happy = (x) => [bar(x - 8, 108, x, 100, 5, { fill: "INK" }), bar(x, 100, x + 8, 108, 5, { fill: "INK" })];
  const closed = (x) => [bar(x - 8, 102, x, 107, 5, { fill: "INK" }), bar(x, 107, x + 8, 102, 5, { fill: "INK" })];
  const cross = (x) => [bar(x - 7, 97, x + 7, 111, 5, { fill: "INK" }), bar(x + 7, 97, x - 7, 111, 5, { fill: "INK" })];
  const face = part("face", G({ name: "face", x: 0, y: 0 }, [
    part("cheeks", G({ name: "cheeks", op: 0 }, [E(88, 122, 16, 9, { fill: "CHEEK" }), E(152, 122, 16, 9, { fill: "CHEEK" })])),
    part("eyesOpen", G({ name: "eyesOpen" }, [eye("eyeL", 102), eye("eyeR", 138)])),
    part("eyesHappy", G({ name: "eyesHappy", op: 0 }, [happy(102), happy(138)])),
    part("eyesClosed", G({ name: "eyesClosed", op: 0 }, [closed(102), closed(138)])),
    part("eyesCross", G({ name: "eyesCross", op: 0 }, [cross(102), cross(138)])),
    part("eyesStar", G({ name: "eyesStar", op: 0 }, [star(102, 104, 15, "HOT"), star(138, 104, 15, "HOT")])),
    part("brows", G({ name: "brows", op: 0 }, [
      part("browL", pivot("browL", 102, 88, [bar(94, 88, 110, 88, 4, { fill: "INK" })])),
      part("browR", pivot("browR", 138, 88, [bar(130, 88, 146, 88, 4, { fill: "INK" })])),
    ])),
    part("mSmile", G({ name: "mSmile" }, [E(120, 128, 30, 18, { fill: "INK" }), E(120, 123, 34, 16, { fill: "BODY" })])),
    part("mGrin", G({ name: "mGrin", op: 0 }, [E(120, 126, 32, 26, { fill: "INK" }), E(120, 134, 16, 8, { fill: "#ff6b81" }), R(120, 118, 36, 13, { fill: "BODY" })])),
    part("mFrown", G({ name: "mFrown", op: 0 }, [E(120, 134, 26, 16, { fill: "INK" }), E(120, 139, 30, 14, { fill: "BODY" })])),
    part("mO", G({ name: "mO", op: 0 }, [E(120, 131, 12, 15, { fill: "INK" })])),
    part("mFlat", G({ name: "mFlat", op: 0 }, [bar(110, 129, 130, 129, 4, { fill: "INK" })])),
    part("mWavy", G({ name: "mWavy", op: 0 }, [bar(106, 131, 113, 127, 4, { fill: "INK" }), bar(113, 127, 120, 131, 4, { fill: "INK" }), bar(120, 131, 127, 127, 4, { fill: "INK" }), bar(127, 127, 134, 131, 4, { fill: "INK" })])),
  ]));

  const band = part("band", G({ name: "band", op: 0 }, [R(120, 80, 92, 10, { r: 4, fill: "HOT" }), R(166, 86, 8, 18, { r: 3, rot: 30, fill: "HOT" })]));
  const weight = part("weight", G({ name: "weight", op: 0 }, [R(120, 40, 64, 30, { r: 6, fill: "GREY", stroke: "INK", sw: 3 }), R(120, 22, 22, 10, { r: 4, stroke: "INK", sw: 3 })]));
  const ring = part("ring", G({ name: "ring", op: 0 }, [E(120, 150, 140, 34, { stroke: "HOT", sw: 9 }), ...[-50, 0, 50].map((dx) => R(120 + dx, 150 + (dx ? -11 : 16), 8, 11, { fill: "PAPER" }))]));
  const padlock = part("padlock", G({ name: "padlock", op: 0 }, [E(120, 132, 26, 30, { stroke: "PROP", sw: 5 }), R(120, 146, 38, 28, { r: 4, fill: "HOT" }), E(120, 144, 7, 7, { fill: "INK" }), R(120, 151, 3, 8, { fill: "INK" })]));

  const body = part("body", pivot("body", 120, 162, [
    armL, armR,
    R(120, 58, 10, 12, { fill: "HOT" }),
    R(120, 50, 30, 9, { r: 4, fill: "HOT" }),
    R(160, 70, 10, 10, { r: 2, rot: 45, fill: "HOT" }),
    E(120, 112, 100, 100, { fill: "BODY", stroke: "RIM", sw: 5 }),
    face, band, weight, ring, padlock,
  ]));

  // Loose props around the character.
  const loose = {
    sparkles: G({ name: "sparkles" }, [pivot("s1", 44, 40, star(44, 40, 16, "HOT")), pivot("s2", 196, 30, star(196, 30, 12, "COOL")), pivot("s3", 206, 92, star(206, 92, 10, "HOT"))]),
    confetti: G({ name: "confetti" }, [R(40, 30, 8, 12, { rot: 20, fill: "HOT" }), R(200, 24, 8, 12, { rot: -30, fill: "COOL" }), R(70, 14, 6, 10, { rot: 60, fill: "GOOD" }), R(172, 10, 6, 10, { rot: 10, fill: "HOT" }), E(214, 60, 7, 7, { fill: "GOOD" }), E(24, 70, 7, 7, { fill: "COOL" })]),
    bigstar: pivot("bigstar", 120, 22, star(120, 22, 26, "HOT")),
    bubbles: G({ name: "bubbles" }, [E(176, 52, 10, 10, { fill: "PROP" }), E(192, 36, 14, 14, { fill: "PROP" }), E(212, 18, 22, 18, { fill: "PROP" })]),
    speed: G({ name: "speed" }, [bar(14, 96, 44, 96, 5, { fill: "PROP" }), bar(6, 116, 40, 116, 5, { fill: "PROP" }), bar(18, 136, 44, 136, 5, { fill: "PROP" })]),
    battery: G({ name: "battery" }, [R(208, 118, 26, 46, { r: 4, stroke: "PROP", sw: 4 }), R(208, 92, 10, 6, { r: 1, fill: "PROP" }), pivot("charge", 208, 137, [R(208, 126, 16, 22, { fill: "GOOD" })])]),
    notes: G({ name: "notes" }, [E(28, 70, 13, 10, { rot: -20, fill: "COOL" }), bar(34, 68, 34, 42, 3, { fill: "COOL" }), E(206, 52, 13, 10, { rot: -20, fill: "HOT" }), bar(212, 50, 212, 24, 3, { fill: "HOT" }), bar(212, 24, 222, 30, 3, { fill: "HOT" })]),
    bang: G({ name: "bang" }, [bar(120, 6, 120, 24, 8, { fill: "HOT" }), E(120, 36, 9, 9, { fill: "HOT" })]),
    heart: pivot("heart", 120, 24, [E(112, 20, 18, 18, { fill: "HOT" }), E(128, 20, 18, 18, { fill: "HOT" }), R(120, 28, 19, 19, { rot: 45, r: 2, fill: "HOT" })]),
    cloud: G({ name: "cloud" }, [E(200, 50, 30, 24, { fill: "GREY" }), E(216, 44, 28, 26, { fill: "GREY" }), E(226, 54, 22, 18, { fill: "GREY" }), R(212, 58, 44, 12, { r: 6, fill: "GREY" }), bar(196, 30, 232, 68, 5, { fill: "HOT" })]),
    clock: G({ name: "clock" }, [E(206, 56, 40, 40, { fill: "PAPER", stroke: "PROP", sw: 4 }), pivot("hand", 206, 56, [bar(206, 56, 206, 42, 4, { fill: "HOT" })]), bar(206, 56, 214, 60, 3, { fill: "PROP" })]),
    qmark: G({ name: "qmark" }, [question(196, 26, "HOT"), question(38, 44, "COOL")]),
    dots: G({ name: "dots" }, [pivot("d1", 184, 150, [E(184, 150, 8, 8, { fill: "PROP" })]), pivot("d2", 200, 150, [E(200, 150, 8, 8, { fill: "PROP" })]), pivot("d3", 216, 150, [E(216, 150, 8, 8, { fill: "PROP" })])]),
    sweat: G({ name: "sweat" }, [drop(166, 70, 0.9, "TEAR")]),
    tear: G({ name: "tear" }, [drop(98, 116, 0.7, "TEAR")]),
    disk: G({ name: "disk" }, [R(206, 60, 40, 40, { r: 4, fill: "COOL" }), R(206, 48, 22, 14, { fill: "PAPER" }), R(206, 72, 28, 12, { r: 2, fill: "PAPER" })]),
    arrowUp: G({ name: "arrowUp" }, [bar(120, 38, 120, 10, 7, { fill: "COOL" }), bar(120, 8, 108, 20, 7, { fill: "COOL" }), bar(120, 8, 132, 20, 7, { fill: "COOL" })]),
    check: G({ name: "check" }, [E(204, 52, 40, 40, { fill: "GOOD" }), bar(193, 53, 201, 61, 6, { fill: "#ffffff" }), bar(201, 61, 216, 44, 6, { fill: "#ffffff" })]),
    broken: G({ name: "broken" }, [E(204, 52, 40, 40, { fill: "HOT" }), bar(195, 43, 213, 61, 6, { fill: "#ffffff" }), bar(213, 43, 195, 61, 6, { fill: "#ffffff" })]),
    zz: G({ name: "zz" }, [bar(176, 40, 190, 40, 4, { fill: "COOL" }), bar(190, 40, 176, 54, 4, { fill: "COOL" }), bar(176, 54, 190, 54, 4, { fill: "COOL" }), bar(198, 20, 208, 20, 3, { fill: "COOL" }), bar(208, 20, 198, 30, 3, { fill: "COOL" }), bar(198, 30, 208, 30, 3, { fill: "COOL" })]),
  };
  for (const [k, g] of Object.entries(loose)) { g.op = 0; P[k] = g; }

  const shadow = part("shadow", pivot("shadow", 120, 182, [E(120, 182, 96, 12, { fill: "SHADOW" })]));
  const legs = [bar(106, 158, 104, 176, 9, { fill: "LIMB" }), bar(134, 158, 136, 176, 9, { fill: "LIMB" }), E(100, 178, 16, 8, { fill: "LIMB" }), E(140, 178, 16, 8, { fill: "LIMB" })];
  return { tree: [shadow, legs, body, ...Object.values(loose)], P };
}

// Posed properties: part, key, rest value (offsets for x/y/rot, factors for scales).
const CHANNELS = {
  bodyY: ["body", "y", 0], bodyRot: ["body", "rot", 0], bodySx: ["body", "sx", 1], bodySy: ["body", "sy", 1],
  faceX: ["face", "x", 0], faceY: ["face", "y", 0], shadowS: ["shadow", "sx", 1],
  eyeL: ["eyeL", "sy", 1], eyeR: ["eyeR", "sy", 1],
  eyesOpen: ["eyesOpen", "op", 1], eyesHappy: ["eyesHappy", "op", 0], eyesClosed: ["eyesClosed", "op", 0], eyesCross: ["eyesCross", "op", 0], eyesStar: ["eyesStar", "op", 0],
  brows: ["brows", "op", 0], browL: ["browL", "rot", 0], browR: ["browR", "rot", 0], browsY: ["brows", "y", 0],
  mSmile: ["mSmile", "op", 1], mGrin: ["mGrin", "op", 0], mFrown: ["mFrown", "op", 0], mO: ["mO", "op", 0], mFlat: ["mFlat", "op", 0], mWavy: ["mWavy", "op", 0],
  cheeks: ["cheeks", "op", 0],
  armL: ["armL", "rot", 0], armR: ["armR", "rot", 0],
  pencil: ["pencil", "op", 0], glass: ["glass", "op", 0], mail: ["mail", "op", 0], coin: ["coin", "op", 0],
  band: ["band", "op", 0], weight: ["weight", "op", 0], ring: ["ring", "op", 0], padlock: ["padlock", "op", 0],
  sparkles: ["sparkles", "op", 0], confetti: ["confetti", "op", 0], confettiY: ["confetti", "y", 0], bigstar: ["bigstar", "op", 0], bigstarS: ["bigstar", "sx", 1],
  bubbles: ["bubbles", "op", 0], speed: ["speed", "op", 0], speedX: ["speed", "x", 0], battery: ["battery", "op", 0], charge: ["charge", "sy", 1],
  notes: ["notes", "op", 0], notesY: ["notes", "y", 0], bang: ["bang", "op", 0], heart: ["heart", "op", 0], heartS: ["heart", "sx", 1], heartS2: ["heart", "sy", 1],
  cloud: ["cloud", "op", 0], clock: ["clock", "op", 0], hand: ["hand", "rot", 0], qmark: ["qmark", "op", 0], qmarkY: ["qmark", "y", 0],
  dots: ["dots", "op", 0], d1: ["d1", "op", 1], d2: ["d2", "op", 1], d3: ["d3", "op", 1],
  sweat: ["sweat", "op", 0], sweatY: ["sweat", "y", 0], tear: ["tear", "op", 0], tearY: ["tear", "y", 0],
  disk: ["disk", "op", 0], arrowUp: ["arrowUp", "op", 0], arrowY: ["arrowUp", "y", 0], check: ["check", "op", 0], broken: ["broken", "op", 0],
  zz: ["zz", "op", 0], zzY: ["zz", "y", 0],
};

const blink = { k: [[0, 1], [78, 1], [82, 0.1], [86, 1], [90, 1]] };
const breathe = [0, -3, 0];
const eyesOnly = (which) => ({ eyesOpen: 0, [which]: 1 });
const mouth = (which) => ({ mSmile: 0, [which]: 1 });

// The pose of every mood; anything unset keeps its rest value.
export const POSES = {
  base: { bodyY: breathe, eyeL: blink, eyeR: blink },
  hello: { ...mouth("mGrin"), armR: [-120, -150, -120, -150, -120], bodyRot: [0, -3, 0], eyeL: blink, eyeR: blink, cheeks: 0.6 },
  win: { ...eyesOnly("eyesHappy"), ...mouth("mGrin"), armL: [120, 140, 120], armR: [-120, -140, -120], bodyY: [0, -14, 0, -14, 0], shadowS: [1, 0.8, 1, 0.8, 1], confetti: 1, confettiY: [0, 10, 20] },
  think: { ...mouth("mFlat"), faceX: 5, faceY: -5, armR: -60, brows: 1, browL: -10, browR: 12, bubbles: [1, 0.5, 1], bodyY: breathe },
  focus: { eyeL: 0.45, eyeR: 0.45, ...mouth("mFlat"), brows: 1, browL: 15, browR: -15, browsY: 4, band: 1, bodyY: [0, -1, 0] },
  sprint: { bodyRot: 12, bodyY: [0, -8, 0, -8, 0], armL: [-40, 50, -40], armR: [40, -50, 40], speed: 1, speedX: [0, -10, 0], ...mouth("mGrin"), eyeL: 0.8, eyeR: 0.8 },
  help: { ...mouth("mO"), ring: 1, armL: [140, 160, 140], armR: [-140, -160, -140], brows: 1, browL: -15, browR: 15, browsY: -4, bodyY: [0, -4, 0] },
  recharge: { ...eyesOnly("eyesClosed"), ...mouth("mSmile"), battery: 1, charge: [0.2, 1, 0.2], bodySy: [1, 0.97, 1], zz: 1, zzY: [0, -6, 0] },
  write: { ...mouth("mFlat"), pencil: 1, armR: [-30, -20, -30, -20, -30], faceX: 4, faceY: 5, eyeL: blink, eyeR: blink },
  shrug: { ...mouth("mFlat"), armL: [100, 110, 100], armR: [-100, -110, -100], brows: 1, browsY: [-6, -8, -6], bodyY: [0, -4, 0], faceX: -3 },
  oops: { ...mouth("mO"), armL: 150, brows: 1, browsY: -6, sweat: 1, sweatY: [0, 6, 0], bodyRot: -5, eyeL: 1.2, eyeR: 1.2 },
  sad: { ...mouth("mFrown"), brows: 1, browL: -18, browR: 18, tear: 1, tearY: [0, 14, 0], bodySy: 0.95, faceY: 4, armL: -10, armR: 10 },
  search: { ...mouth("mFlat"), glass: 1, armR: [-50, -40, -50], faceX: [8, 4, 8], bodyRot: 5, eyeL: 0.9, eyeR: 1.2 },
  dance: { ...eyesOnly("eyesHappy"), ...mouth("mGrin"), bodyRot: [-10, 10, -10], armL: [60, 140, 60], armR: [-140, -60, -140], notes: 1, notesY: [0, -8, 0], bodyY: [0, -6, 0, -6, 0] },
  star: { ...eyesOnly("eyesStar"), ...mouth("mGrin"), bigstar: 1, bigstarS: [1, 1.3, 1], sparkles: [1, 0.4, 1], cheeks: 0.7, bodyY: breathe },
  alert: { ...mouth("mO"), eyeL: 1.35, eyeR: 1.35, bang: [1, 0.3, 1, 0.3, 1], brows: 1, browsY: -7, bodyY: [0, -5, 0, -5, 0], armL: 30, armR: -30 },
  love: { ...eyesOnly("eyesHappy"), ...mouth("mSmile"), heart: 1, heartS: [1, 1.25, 1], heartS2: [1, 1.25, 1], cheeks: 1, bodyRot: [-4, 4, -4] },
  paid: { ...mouth("mGrin"), coin: 1, armR: [-70, -80, -70], sparkles: 1, eyeL: blink, eyeR: blink, bodyY: breathe },
  offline: { ...eyesOnly("eyesClosed"), ...mouth("mFlat"), cloud: 1, bodySy: 0.96, faceY: 3, armL: -10, armR: 10 },
  lock: { ...mouth("mFlat"), padlock: 1, armL: -40, armR: 40, brows: 1, browL: 10, browR: -10, bodyY: breathe },
  timeout: { ...mouth("mWavy"), clock: 1, hand: [0, 360], eyeL: 0.6, eyeR: 0.6, sweat: 1, sweatY: [0, 4, 0] },
  confused: { ...mouth("mWavy"), qmark: 1, qmarkY: [0, -4, 0], bodyRot: [-8, -4, -8], brows: 1, browL: -20, browR: 0, eyeL: 1.2, eyeR: 0.7 },
  heavy: { ...eyesOnly("eyesClosed"), ...mouth("mWavy"), weight: 1, bodySx: 1.12, bodySy: [0.84, 0.88, 0.84], armL: 120, armR: -120, sweat: 1 },
  slow: { ...mouth("mFlat"), eyeL: 0.4, eyeR: 0.4, dots: 1, d1: [1, 0.2, 0.2, 1], d2: [0.2, 1, 0.2, 0.2], d3: [0.2, 0.2, 1, 0.2], bodyY: [0, 2, 0], bodyRot: 3 },
  saved: { ...eyesOnly("eyesHappy"), ...mouth("mSmile"), disk: [1, 0.7, 1], armR: -80, cheeks: 0.5, bodyY: breathe },
  mail: { ...mouth("mSmile"), mail: 1, armR: [-60, -70, -60], faceX: 5, eyeL: blink, eyeR: blink, bodyY: breathe },
  bye: { ...eyesOnly("eyesHappy"), ...mouth("mSmile"), armL: [120, 150, 120, 150, 120], bodyRot: [0, 3, 0] },
  upload: { ...mouth("mO"), arrowUp: 1, arrowY: [0, -8, 0], armL: 150, armR: -150, bodyY: [0, -6, 0], faceY: -4 },
  uploaded: { ...eyesOnly("eyesHappy"), ...mouth("mGrin"), check: 1, armL: 120, cheeks: 0.6, bodyY: [0, -8, 0] },
  dropped: { ...eyesOnly("eyesCross"), ...mouth("mFrown"), broken: 1, bodyRot: -10, bodySy: 0.94, armL: 40, armR: -10 },
};

export function mascotScene(variant) {
  const { tree: symbolic } = rig();
  const tree = recolor(symbolic, PALETTES[variant]);
  // Find the recoloured copies of the named parts again.
  const P = {};
  const walk = (n) => {
    if (Array.isArray(n)) return n.forEach(walk);
    if (n.k === "g") { if (n.name) P[n.name] = n; n.kids.forEach(walk); }
  };
  walk(tree);

  const animations = lists.moods.map((mood) => {
    const pose = POSES[mood];
    if (!pose) throw new Error(`no pose for mood "${mood}"`);
    const tracks = Object.entries(CHANNELS).map(([ch, [partName, key, rest]]) => {
      const target = P[partName];
      if (!target) throw new Error(`no part "${partName}"`);
      const v = pose[ch] ?? rest;
      const abs = (d) => (key === "x" || key === "y" || key === "rot" ? (target[key] ?? 0) + d : d);
      const keys = v.k ? v.k.map(([f, d]) => [f, abs(d)]) : spread((Array.isArray(v) ? v : [v]).map(abs), FRAMES);
      return { target, key, keys };
    });
    return { name: mood, frames: FRAMES, loop: 1, tracks };
  });
  return buildScene({
    artboard: { name: "Mascot", width: 240, height: 200 },
    tree,
    animations,
    machine: { name: "Mascot", input: "mood", mixMs: 180, values: lists.moods.map((_, i) => i) },
  });
}
