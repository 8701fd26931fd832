// Writer for the Rive runtime's binary scene format (major version 7), limited
// to what our scenes use: one artboard of nodes, ellipses and rectangles with
// solid fills and strokes, linear keyframe animations and one state machine
// driven by a single number input.
import { parseColor } from "./shapes.mjs";

const UINT = 0, STRING = 1, DOUBLE = 2, COLOR = 3;

// Property key → field type.
const FIELD = {
  4: STRING, 5: UINT, 7: DOUBLE, 8: DOUBLE, 11: DOUBLE, 12: DOUBLE, 236: UINT,
  13: DOUBLE, 14: DOUBLE, 15: DOUBLE, 16: DOUBLE, 17: DOUBLE, 18: DOUBLE,
  20: DOUBLE, 21: DOUBLE, 123: DOUBLE, 124: DOUBLE,
  31: DOUBLE, 161: DOUBLE, 162: DOUBLE, 163: DOUBLE, 164: UINT,
  40: UINT, 41: UINT, 47: DOUBLE, 48: UINT, 49: UINT, 50: UINT, 37: COLOR,
  55: STRING, 56: UINT, 57: UINT, 58: DOUBLE, 59: UINT,
  51: UINT, 53: UINT, 67: UINT, 68: UINT, 70: DOUBLE, 88: COLOR,
  138: STRING, 140: DOUBLE, 149: UINT, 292: DOUBLE,
  151: UINT, 152: UINT, 158: UINT, 160: UINT, 155: UINT, 156: UINT, 157: DOUBLE,
};

export const TYPE = {
  Backboard: 23, Artboard: 1, Node: 2, Shape: 3, Ellipse: 4, Rectangle: 7, Fill: 20, Stroke: 24, SolidColor: 18,
  LinearAnimation: 31, KeyedObject: 25, KeyedProperty: 26, KeyFrameDouble: 30, KeyFrameColor: 37,
  StateMachine: 53, StateMachineNumber: 56, StateMachineLayer: 57, EntryState: 63, AnyState: 62, ExitState: 64,
  AnimationState: 61, StateTransition: 65, TransitionNumberCondition: 70,
};
const COMPONENTS = new Set([TYPE.Artboard, TYPE.Node, TYPE.Shape, TYPE.Ellipse, TYPE.Rectangle, TYPE.Fill, TYPE.Stroke, TYPE.SolidColor]);

// Animatable property keys by the short names the scene builders use.
export const KEY = { x: 13, y: 14, rot: 15, sx: 16, sy: 17, op: 18, w: 20, h: 21, color: 37 };

class Bytes {
  constructor() { this.parts = []; }
  varuint(n) {
    if (!Number.isInteger(n) || n < 0) throw new Error(`not a varuint: ${n}`);
    const out = [];
    do {
      let b = n % 128;
      n = Math.floor(n / 128);
      if (n) b |= 0x80;
      out.push(b);
    } while (n);
    this.parts.push(Buffer.from(out));
  }
  raw(buf) { this.parts.push(buf); }
  float(v) { const b = Buffer.alloc(4); b.writeFloatLE(v); this.parts.push(b); }
  u32(v) { const b = Buffer.alloc(4); b.writeUInt32LE(v >>> 0); this.parts.push(b); }
  string(s) { const b = Buffer.from(s, "utf8"); this.varuint(b.length); this.parts.push(b); }
  done() { return Buffer.concat(this.parts); }
}

export function argb(color) {
  const [r, g, b, a] = parseColor(color);
  return ((Math.round(a * 255) << 24) | (r << 16) | (g << 8) | b) >>> 0;
}

// Object stream with component numbering.
export class RivWriter {
  constructor() { this.objects = []; this.components = 0; }
  add(type, props = {}) {
    const entries = Object.entries(props).filter(([, v]) => v !== undefined).map(([k, v]) => [Number(k), v]);
    for (const [k] of entries) if (!(k in FIELD)) throw new Error(`unknown property key ${k}`);
    this.objects.push({ type, entries });
    return COMPONENTS.has(type) ? this.components++ : -1;
  }
  bytes() {
    const keys = [...new Set(this.objects.flatMap((o) => o.entries.map(([k]) => k)))].sort((a, b) => a - b);
    const out = new Bytes();
    out.raw(Buffer.from("RIVE", "ascii"));
    out.varuint(7); // major
    out.varuint(0); // minor
    out.varuint(0); // file id
    for (const k of keys) out.varuint(k);
    out.varuint(0);
    for (let i = 0; i < keys.length; i += 4) {
      let word = 0;
      for (let j = 0; j < 4 && i + j < keys.length; j++) word |= FIELD[keys[i + j]] << (2 * j);
      out.u32(word);
    }
    for (const { type, entries } of this.objects) {
      out.varuint(type);
      for (const [k, v] of entries) {
        out.varuint(k);
        const f = FIELD[k];
        if (f === UINT) out.varuint(typeof v === "boolean" ? Number(v) : v);
        else if (f === STRING) out.string(v);
        else if (f === DOUBLE) out.float(v);
        else out.u32(v);
      }
      out.varuint(0);
    }
    return out.done();
  }
}

const rad = (deg) => (deg * Math.PI) / 180;

function flat(nodes) {
  return nodes.flat(Infinity).filter(Boolean);
}

// Builds a whole scene file.
//   artboard: { name, width, height }
//   tree: shapes.mjs nodes in painter's order (first = back)
//   animations: [{ name, frames, fps, loop, tracks: [{ target, key, keys: [[frame, value], ...] }] }]
//     target is a group or shape object of the tree; key is a name of KEY,
//     "fill" (the colour of the target shape's fill) or "s" (both scales).
//     x/y/op/sx/sy values are absolute; rot is in degrees.
//   machine: { name, input, initial, mixMs, values: [animation index per input value] }
export function buildScene({ artboard, tree, animations, machine }) {
  const w = new RivWriter();
  const index = new Map(); // tree object → component index
  const fillColor = new Map(); // shape → index of its fill's SolidColor

  w.add(TYPE.Backboard);
  w.add(TYPE.Artboard, { 4: artboard.name, 7: artboard.width, 8: artboard.height, 236: 0 });

  // The runtime draws the first drawable on top, so write back to front reversed.
  const emit = (nodes, parent) => {
    for (const n of flat(nodes).reverse()) {
      if (n.k === "g") {
        const id = w.add(TYPE.Node, {
          4: n.name, 5: parent, 13: n.x || undefined, 14: n.y || undefined, 15: n.rot ? rad(n.rot) : undefined,
          16: n.sx !== 1 ? n.sx : undefined, 17: n.sy !== 1 ? n.sy : undefined, 18: n.op !== 1 ? n.op : undefined,
        });
        index.set(n, id);
        emit(n.kids, id);
        continue;
      }
      const shape = w.add(TYPE.Shape, { 4: n.name, 5: parent, 13: n.x, 14: n.y, 15: n.rot ? rad(n.rot) : undefined, 18: n.op != null && n.op !== 1 ? n.op : undefined });
      index.set(n, shape);
      if (n.k === "e") w.add(TYPE.Ellipse, { 5: shape, 20: n.w, 21: n.h });
      else w.add(TYPE.Rectangle, { 5: shape, 20: n.w, 21: n.h, 31: n.r ? Math.min(n.r, n.w / 2, n.h / 2) : undefined });
      if (n.fill) {
        const fill = w.add(TYPE.Fill, { 5: shape });
        fillColor.set(n, w.add(TYPE.SolidColor, { 5: fill, 37: argb(n.fill) }));
      }
      if (n.stroke && n.sw > 0) {
        const stroke = w.add(TYPE.Stroke, { 5: shape, 47: n.sw, 48: 1, 49: 1 });
        w.add(TYPE.SolidColor, { 5: stroke, 37: argb(n.stroke) });
      }
    }
  };
  emit(tree, 0);

  for (const anim of animations) {
    w.add(TYPE.LinearAnimation, { 55: anim.name, 56: anim.fps ?? 60, 57: anim.frames ?? 60, 59: anim.loop ?? 1 });
    // One keyed object per target, one keyed property per key.
    const byTarget = new Map();
    for (const t of anim.tracks) {
      const expanded = t.key === "s" ? [{ ...t, key: "sx" }, { ...t, key: "sy" }] : [t];
      for (const e of expanded) {
        const isFill = e.key === "fill";
        const id = isFill ? fillColor.get(e.target) : index.get(e.target);
        if (id === undefined) throw new Error(`animation "${anim.name}" targets an object that is not in the scene`);
        if (!byTarget.has(id)) byTarget.set(id, new Map());
        const propKey = isFill ? KEY.color : KEY[e.key];
        if (propKey === undefined) throw new Error(`cannot animate "${e.key}"`);
        byTarget.get(id).set(propKey, e.keys);
      }
    }
    for (const [id, props] of byTarget) {
      w.add(TYPE.KeyedObject, { 51: id });
      for (const [propKey, keys] of props) {
        w.add(TYPE.KeyedProperty, { 53: propKey });
        const sorted = [...keys].sort((a, b) => a[0] - b[0]);
        for (const [frame, value] of sorted) {
          if (propKey === KEY.color) w.add(TYPE.KeyFrameColor, { 67: frame, 68: 1, 88: argb(value) });
          else w.add(TYPE.KeyFrameDouble, { 67: frame, 68: 1, 70: propKey === KEY.rot ? rad(value) : value });
        }
      }
    }
  }

  const { name, input, initial = 0, mixMs = 0, values } = machine;
  w.add(TYPE.StateMachine, { 55: name });
  if (input) w.add(TYPE.StateMachineNumber, { 138: input, 140: initial });
  w.add(TYPE.StateMachineLayer, { 138: "Layer 1" });
  // States: 0 entry, 1 any, 2 exit, then one animation state per animation.
  const stateOf = (animIndex) => 3 + animIndex;
  w.add(TYPE.EntryState);
  w.add(TYPE.StateTransition, { 151: stateOf(values[initial] ?? 0) });
  w.add(TYPE.AnyState);
  if (input) {
    values.forEach((animIndex, value) => {
      w.add(TYPE.StateTransition, { 151: stateOf(animIndex), 158: mixMs || undefined });
      w.add(TYPE.TransitionNumberCondition, { 155: 0, 156: 0, 157: value });
    });
  }
  w.add(TYPE.ExitState);
  animations.forEach((_, i) => w.add(TYPE.AnimationState, { 149: i }));
  return w.bytes();
}

// Evenly spaced keyframes over one loop of `frames`.
export function spread(values, frames) {
  if (values.length === 1) return [[0, values[0]]];
  return values.map((v, i) => [Math.round((i * frames) / (values.length - 1)), v]);
}
