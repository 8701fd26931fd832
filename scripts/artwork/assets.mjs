// File access for the web client's asset test (which runs without Node's
// type declarations): reads generated files and rebuilds scenes and pictures
// in memory so the test can tell stale outputs from current ones.
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";
import { mascotScene } from "./scene-mascot.mjs";
import { emojiScene } from "./scene-emoji.mjs";
import { frameScene } from "./scene-frame.mjs";
import { velmoScene } from "./scene-velmo.mjs";
import { EMOJI_ART } from "./emoji-art.mjs";
import { render } from "./raster.mjs";
import { encodePng } from "./png.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

export function readRepoFile(path) {
  return new Uint8Array(readFileSync(join(root, path)));
}

export function listRepoDir(path) {
  return readdirSync(join(root, path)).sort();
}

export function inflate(data) {
  return new Uint8Array(inflateSync(data));
}

export function buildScenes() {
  return {
    "brask-mascot.riv": new Uint8Array(mascotScene("light")),
    "brask-mascot-dark.riv": new Uint8Array(mascotScene("dark")),
    "brask-emoji.riv": new Uint8Array(emojiScene()),
    "brask-frame.riv": new Uint8Array(frameScene("light")),
    "brask-frame-dark.riv": new Uint8Array(frameScene("dark")),
    "brask-velmo.riv": new Uint8Array(velmoScene()),
  };
}

export function buildEmojiPicture(name) {
  return new Uint8Array(encodePng(render(EMOJI_ART[name].shapes, 128, 128, 128, 128), 128, 128));
}
