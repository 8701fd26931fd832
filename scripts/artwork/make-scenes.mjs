// Writes the six Rive scenes into <public>/rive/ and copies the runtime's
// renderer module beside them (the page loads it from there, never from outside).
// Usage: node make-scenes.mjs <public dir> <@rive-app/canvas-lite package dir>
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { mascotScene } from "./scene-mascot.mjs";
import { emojiScene } from "./scene-emoji.mjs";
import { frameScene } from "./scene-frame.mjs";
import { velmoScene } from "./scene-velmo.mjs";

const [publicDir, runtimeDir] = process.argv.slice(2);
if (!publicDir || !runtimeDir) throw new Error("usage: make-scenes.mjs <public dir> <@rive-app/canvas-lite dir>");
const dir = join(publicDir, "rive");
mkdirSync(dir, { recursive: true });

const scenes = {
  "brask-mascot.riv": () => mascotScene("light"),
  "brask-mascot-dark.riv": () => mascotScene("dark"),
  "brask-emoji.riv": () => emojiScene(),
  "brask-frame.riv": () => frameScene("light"),
  "brask-frame-dark.riv": () => frameScene("dark"),
  "brask-velmo.riv": () => velmoScene(),
};
for (const [file, make] of Object.entries(scenes)) writeFileSync(join(dir, file), make());
copyFileSync(join(runtimeDir, "rive.wasm"), join(dir, "rive.wasm"));
