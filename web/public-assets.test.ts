// The generated artwork under public/: every file the client asks for exists,
// has the format the browser and the Rive runtime need, and matches what the
// generators in scripts/artwork produce today.
import { describe, expect, it } from "vitest";
import { CUSTOM_EMOJI } from "./ui/brand/emoji";
import { MOODS } from "./ui/brand/moods";
import { EMOJI_SCENE, FRAME_SCENES, MASCOT_SCENES, RIVE_WASM_URL } from "./ui/brand/rive";
import lists from "../scripts/artwork/lists.json";
import { buildEmojiPicture, buildScenes, inflate, listRepoDir, readRepoFile } from "../scripts/artwork/assets.mjs";

const pub = (url: string) => readRepoFile("web/public" + url);

// ---- PNG ------------------------------------------------------------------
type Png = { width: number; height: number; bitDepth: number; colorType: number; idat: Uint8Array };

function readPng(bytes: Uint8Array): Png {
  const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  expect([...bytes.subarray(0, 8)]).toEqual(sig);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 8;
  let head: Omit<Png, "idat"> | null = null;
  const idat: Uint8Array[] = [];
  while (at < bytes.length) {
    const len = view.getUint32(at);
    const type = new TextDecoder().decode(bytes.subarray(at + 4, at + 8));
    const data = bytes.subarray(at + 8, at + 8 + len);
    if (type === "IHDR") {
      const d = new DataView(data.buffer, data.byteOffset, data.byteLength);
      head = { width: d.getUint32(0), height: d.getUint32(4), bitDepth: data[8], colorType: data[9] };
    }
    if (type === "IDAT") idat.push(data);
    at += 12 + len;
  }
  if (!head) throw new Error("no IHDR");
  const all = new Uint8Array(idat.reduce((n, d) => n + d.length, 0));
  idat.reduce((o, d) => (all.set(d, o), o + d.length), 0);
  return { ...head, idat: inflate(all) };
}

// Undoes the row filters of an 8-bit RGBA picture.
function pixels(png: Png): Uint8Array {
  const stride = png.width * 4;
  const out = new Uint8Array(stride * png.height);
  for (let y = 0; y < png.height; y++) {
    const filter = png.idat[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const raw = png.idat[y * (stride + 1) + 1 + i];
      const a = i >= 4 ? out[y * stride + i - 4] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= 4 ? out[(y - 1) * stride + i - 4] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const pred = [0, a, b, (a + b) >> 1, paeth][filter];
      out[y * stride + i] = (raw + pred) & 0xff;
    }
  }
  return out;
}

const alphaAt = (px: Uint8Array, width: number, x: number, y: number) => px[(y * width + x) * 4 + 3];

// ---- WAV ------------------------------------------------------------------
function readWav(bytes: Uint8Array) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tag = (at: number) => new TextDecoder().decode(bytes.subarray(at, at + 4));
  expect(tag(0)).toBe("RIFF");
  expect(tag(8)).toBe("WAVE");
  let at = 12;
  let fmt = { format: 0, channels: 0, rate: 0, bits: 0 };
  let samples = new Int16Array(0);
  while (at + 8 <= bytes.length) {
    const len = view.getUint32(at + 4, true);
    if (tag(at) === "fmt ") {
      fmt = { format: view.getUint16(at + 8, true), channels: view.getUint16(at + 10, true), rate: view.getUint32(at + 12, true), bits: view.getUint16(at + 22, true) };
    } else if (tag(at) === "data") {
      samples = new Int16Array(len / 2);
      for (let i = 0; i < samples.length; i++) samples[i] = view.getInt16(at + 8 + i * 2, true);
    }
    at += 8 + len + (len & 1);
  }
  return { ...fmt, samples };
}

// ---- Rive scene -----------------------------------------------------------
type RivObject = { type: number; props: Map<number, number | string> };
const T = { Backboard: 23, Artboard: 1, LinearAnimation: 31, KeyedObject: 25, KeyedProperty: 26, KeyFrameDouble: 30, KeyFrameColor: 37, StateMachine: 53, Number: 56, Layer: 57, Entry: 63, Any: 62, Exit: 64, AnimationState: 61, Transition: 65, NumberCondition: 70 };
const COMPONENT_TYPES = new Set([1, 2, 3, 4, 7, 18, 20, 24]);

// A reader independent of the writer: field types come from the file's own table.
function readRiv(bytes: Uint8Array): { major: number; objects: RivObject[] } {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 0;
  const varuint = () => {
    let n = 0, shift = 0, b = 0;
    do {
      b = bytes[at++];
      n += (b & 0x7f) * 2 ** shift;
      shift += 7;
    } while (b & 0x80);
    return n;
  };
  expect(new TextDecoder().decode(bytes.subarray(0, 4))).toBe("RIVE");
  at = 4;
  const major = varuint();
  varuint(); // minor
  varuint(); // file id
  const keys: number[] = [];
  for (let k = varuint(); k !== 0; k = varuint()) keys.push(k);
  const fieldOf = new Map<number, number>();
  for (let i = 0; i < keys.length; i += 4) {
    const word = view.getUint32(at, true);
    at += 4;
    for (let j = 0; j < 4 && i + j < keys.length; j++) fieldOf.set(keys[i + j], (word >> (2 * j)) & 3);
  }
  const objects: RivObject[] = [];
  while (at < bytes.length) {
    const type = varuint();
    const props = new Map<number, number | string>();
    for (let key = varuint(); key !== 0; key = varuint()) {
      const field = fieldOf.get(key);
      if (field === 0) props.set(key, varuint());
      else if (field === 1) {
        const len = varuint();
        props.set(key, new TextDecoder().decode(bytes.subarray(at, at + len)));
        at += len;
      } else if (field === 2) {
        props.set(key, view.getFloat32(at, true));
        at += 4;
      } else if (field === 3) {
        props.set(key, view.getUint32(at, true));
        at += 4;
      } else throw new Error(`property ${key} is not in the file's table`);
    }
    objects.push({ type, props });
  }
  return { major, objects };
}

type Scene = {
  components: number;
  animations: { name: string; keyed: Map<string, number> }[];
  machine: string;
  inputs: string[];
  states: { type: number; animationId?: number; transitions: { to: number; conditions: { input: number; op: number; value: number }[] }[] }[];
  parents: number[];
};

function scene(bytes: Uint8Array): Scene {
  const { major, objects } = readRiv(bytes);
  expect(major).toBe(7);
  expect(objects[0].type).toBe(T.Backboard);
  expect(objects[1].type).toBe(T.Artboard);
  const s: Scene = { components: 0, animations: [], machine: "", inputs: [], states: [], parents: [] };
  let object = -1, property = -1;
  for (const o of objects) {
    const p = (k: number) => o.props.get(k);
    if (COMPONENT_TYPES.has(o.type)) {
      s.components++;
      if (o.type !== T.Artboard) s.parents.push(Number(p(5) ?? 0));
    } else if (o.type === T.LinearAnimation) s.animations.push({ name: String(p(55)), keyed: new Map() });
    else if (o.type === T.KeyedObject) object = Number(p(51));
    else if (o.type === T.KeyedProperty) property = Number(p(53));
    else if (o.type === T.KeyFrameDouble || o.type === T.KeyFrameColor) {
      const keyed = s.animations[s.animations.length - 1].keyed;
      const pair = `${object}:${property}`;
      if (!keyed.has(pair)) keyed.set(pair, Number(p(70) ?? p(88) ?? 0));
    } else if (o.type === T.StateMachine) s.machine = String(p(55));
    else if (o.type === T.Number) s.inputs.push(String(p(138)));
    else if ([T.Entry, T.Any, T.Exit, T.AnimationState].includes(o.type)) s.states.push({ type: o.type, animationId: o.type === T.AnimationState ? Number(p(149) ?? 0) : undefined, transitions: [] });
    else if (o.type === T.Transition) s.states[s.states.length - 1].transitions.push({ to: Number(p(151) ?? 0), conditions: [] });
    else if (o.type === T.NumberCondition) {
      const ts = s.states[s.states.length - 1].transitions;
      ts[ts.length - 1].conditions.push({ input: Number(p(155) ?? 0), op: Number(p(156) ?? 0), value: Number(p(157) ?? 0) });
    }
  }
  return s;
}

// The state machine plays animation v when the input is set to v.
function expectInputSelects(s: Scene, count: number) {
  expect(s.inputs).toHaveLength(1);
  expect(s.states.slice(0, 3).map((st) => st.type)).toEqual([T.Entry, T.Any, T.Exit]);
  for (const st of s.states) for (const t of st.transitions) expect(t.to).toBeLessThan(s.states.length);
  expect(s.states[0].transitions).toHaveLength(1);
  const any = s.states[1].transitions;
  expect(any).toHaveLength(count);
  for (let v = 0; v < count; v++) {
    const hits = any.filter((t) => t.conditions.length === 1 && t.conditions[0].value === v);
    expect(hits, `value ${v}`).toHaveLength(1);
    expect(hits[0].conditions[0]).toMatchObject({ input: 0, op: 0 });
    expect(s.states[hits[0].to]).toMatchObject({ type: T.AnimationState, animationId: v });
  }
}

const OPACITY = 18;

// Nodes whose opacity every animation keys, and which of them each animation shows.
function shownPerAnimation(s: Scene) {
  const pairs = [...s.animations[0].keyed.keys()].filter((k) => k.endsWith(`:${OPACITY}`) && s.animations.every((a) => a.keyed.has(k)));
  return { pairs, shown: s.animations.map((a) => pairs.filter((k) => a.keyed.get(k) === 1)) };
}

const fileOf = (url: string) => url.split("/").pop()!;

// Byte equality without a deep diff of megabytes.
function sameBytes(a: Uint8Array, b: Uint8Array) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

describe("custom emoji pictures", () => {
  it("has exactly one 128 × 128 RGBA picture per custom emoji", () => {
    expect(listRepoDir("web/public/emoji")).toEqual(CUSTOM_EMOJI.map((n) => `${n}.png`).sort());
    for (const name of CUSTOM_EMOJI) {
      const bytes = pub(`/emoji/${name}.png`);
      expect(bytes.length, name).toBeLessThan(16 * 1024);
      const png = readPng(bytes);
      expect({ name, w: png.width, h: png.height, depth: png.bitDepth, type: png.colorType }).toEqual({ name, w: 128, h: 128, depth: 8, type: 6 });
      const px = pixels(png);
      // Transparent corners, a solid middle.
      expect(alphaAt(px, 128, 0, 0), name).toBe(0);
      expect(alphaAt(px, 128, 127, 127), name).toBe(0);
      let opaque = 0;
      for (let i = 3; i < px.length; i += 4) if (px[i] === 255) opaque++;
      expect(opaque, name).toBeGreaterThan(128 * 128 * 0.1);
    }
  });

  it("matches what the generator draws today", () => {
    expect(lists.emoji).toEqual([...CUSTOM_EMOJI]);
    for (const name of CUSTOM_EMOJI) {
      expect(sameBytes(readPng(buildEmojiPicture(name)).idat, readPng(pub(`/emoji/${name}.png`)).idat), `${name} is stale`).toBe(true);
    }
  }, 60_000);
});

describe("notification sounds", () => {
  // The ids the client plays ("/sounds/velmo-<id>.wav").
  const IDS = ["ping", "blip", "chime", "tick", "marimba", "glass", "pluck", "bubble", "bells", "knock", "whoosh", "drop", "sparkle", "pop"];

  it("has one sound per id and nothing else", () => {
    expect(lists.sounds.map((s) => s.id)).toEqual(IDS);
    expect(listRepoDir("web/public/sounds")).toEqual(IDS.map((id) => `velmo-${id}.wav`).sort());
  });

  it.each(IDS)("%s is mono 44.1 kHz 16-bit PCM, within 0.07 to 1.25 s, and does not clip", (id) => {
    const wav = readWav(pub(`/sounds/velmo-${id}.wav`));
    expect({ format: wav.format, channels: wav.channels, rate: wav.rate, bits: wav.bits }).toEqual({ format: 1, channels: 1, rate: 44100, bits: 16 });
    const seconds = wav.samples.length / 44100;
    expect(seconds).toBeGreaterThanOrEqual(0.07);
    expect(seconds).toBeLessThanOrEqual(1.25);
    if (id === "tick") expect(seconds).toBeCloseTo(0.07, 4);
    if (id === "bells") expect(seconds).toBeCloseTo(1.25, 4);
    let peak = 0;
    for (const v of wav.samples) peak = Math.max(peak, Math.abs(v));
    expect(peak).toBeLessThan(32767 * 0.9); // headroom: never at full scale
    expect(peak).toBeGreaterThan(32767 * 0.2); // and clearly audible
    // Starts and ends at rest, so it plays without a click.
    expect(Math.abs(wav.samples[0])).toBeLessThan(1000);
    expect(Math.abs(wav.samples[wav.samples.length - 1])).toBeLessThan(1000);
  });
});

describe("animation scenes", () => {
  const built = buildScenes();
  const ALL = ["brask-mascot.riv", "brask-mascot-dark.riv", "brask-emoji.riv", "brask-frame.riv", "brask-frame-dark.riv", "brask-velmo.riv"];

  it("ships the six scenes the client names and the installed runtime's renderer", () => {
    const named = [...Object.values(MASCOT_SCENES), ...Object.values(FRAME_SCENES), EMOJI_SCENE].map(fileOf);
    for (const f of named) expect(ALL).toContain(f);
    expect(listRepoDir("web/public/rive")).toEqual([...ALL, "rive.wasm"].sort());
    expect(RIVE_WASM_URL).toBe("/rive/rive.wasm");
    expect(sameBytes(pub(RIVE_WASM_URL), readRepoFile("web/node_modules/@rive-app/canvas-lite/rive.wasm"))).toBe(true);
  });

  it.each(ALL)("%s is what the generator writes today", (file) => {
    expect(sameBytes(pub(`/rive/${file}`), built[file])).toBe(true);
  });

  it.each(ALL)("%s references only objects it has", (file) => {
    const s = scene(pub(`/rive/${file}`));
    for (const parent of s.parents) expect(parent).toBeLessThan(s.components);
    for (const a of s.animations) for (const pair of a.keyed.keys()) expect(Number(pair.split(":")[0])).toBeLessThan(s.components);
  });

  it.each(Object.values(MASCOT_SCENES))("%s: Mascot/mood selects one pose per mood, each setting the whole pose", (url) => {
    const s = scene(pub(url));
    expect(s.machine).toBe("Mascot");
    expect(s.inputs).toEqual(["mood"]);
    expect(s.animations.map((a) => a.name)).toEqual([...MOODS]);
    expectInputSelects(s, MOODS.length);
    // Every mood keys the same properties, so no part of an earlier pose lingers.
    const first = [...s.animations[0].keyed.keys()].sort();
    for (const a of s.animations) expect([...a.keyed.keys()].sort(), a.name).toEqual(first);
    // And no two moods start from the same pose.
    const poses = s.animations.map((a) => JSON.stringify([...a.keyed.entries()].sort()));
    expect(new Set(poses).size).toBe(MOODS.length);
  });

  it("brask-emoji.riv: Emoji/emoji plays the named emoji and shows only it", () => {
    const s = scene(pub(EMOJI_SCENE));
    expect(s.machine).toBe("Emoji");
    expect(s.inputs).toEqual(["emoji"]);
    expect(s.animations.map((a) => a.name)).toEqual([...CUSTOM_EMOJI]);
    expectInputSelects(s, CUSTOM_EMOJI.length);
    const { pairs, shown } = shownPerAnimation(s);
    expect(pairs).toHaveLength(CUSTOM_EMOJI.length);
    for (const on of shown) expect(on).toHaveLength(1);
    expect(new Set(shown.map((on) => on[0])).size).toBe(CUSTOM_EMOJI.length);
  });

  it.each(Object.values(FRAME_SCENES))("%s: Frame/level shows nothing at 0 and its own frame at 1 to 4", (url) => {
    const s = scene(pub(url));
    expect(s.machine).toBe("Frame");
    expect(s.inputs).toEqual(["level"]);
    expect(s.animations).toHaveLength(5);
    expectInputSelects(s, 5);
    const { pairs, shown } = shownPerAnimation(s);
    expect(pairs).toHaveLength(4);
    expect(shown[0]).toEqual([]);
    expect(new Set(shown.slice(1).map((on) => (expect(on).toHaveLength(1), on[0]))).size).toBe(4);
  });

  it("brask-velmo.riv: the brand scene has a state machine with its surface input", () => {
    const s = scene(pub("/rive/brask-velmo.riv"));
    expect(s.machine).toBe("Velmo");
    expect(s.inputs).toEqual(["surface"]);
    expectInputSelects(s, 2);
  });
});

describe("application and window icons", () => {
  it.each([
    ["web/public/app-icon.png", 1024],
    ["host/resources/icon.png", 256],
  ])("%s is a %i px square RGBA picture with transparent corners", (path, size) => {
    const png = readPng(readRepoFile(path));
    expect({ w: png.width, h: png.height, depth: png.bitDepth, type: png.colorType }).toEqual({ w: size, h: size, depth: 8, type: 6 });
    const px = pixels(png);
    expect(alphaAt(px, size, 0, 0)).toBe(0);
    expect(alphaAt(px, size, size / 2, size / 2)).toBe(255);
  });
});
