// Writes <out>/emoji/<name>.png (128 × 128 RGBA) for every custom emoji.
// Usage: node make-emoji.mjs <public dir> [--sheet file.png]
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";
import { EMOJI_ART } from "./emoji-art.mjs";
import { render } from "./raster.mjs";
import { encodePng } from "./png.mjs";

const lists = createRequire(import.meta.url)("./lists.json");
const [outDir, flag, sheetPath] = process.argv.slice(2);
if (!outDir) throw new Error("usage: make-emoji.mjs <public dir> [--sheet file.png]");

const SIZE = 128;
const dir = join(outDir, "emoji");
mkdirSync(dir, { recursive: true });
const pictures = lists.emoji.map((name) => {
  const art = EMOJI_ART[name];
  if (!art) throw new Error(`no drawing for emoji "${name}"`);
  const rgba = render(art.shapes, 128, 128, SIZE, SIZE);
  writeFileSync(join(dir, `${name}.png`), encodePng(rgba, SIZE, SIZE));
  return rgba;
});

// Optional overview for eyeballing the set on a mid-grey ground.
if (flag === "--sheet" && sheetPath) {
  const cols = 10, rows = Math.ceil(pictures.length / cols), W = cols * SIZE, H = rows * SIZE;
  const sheet = Buffer.alloc(W * H * 4);
  for (let i = 0; i < sheet.length; i += 4) sheet.set([160, 160, 160, 255], i);
  pictures.forEach((p, n) => {
    const ox = (n % cols) * SIZE, oy = Math.floor(n / cols) * SIZE;
    for (let y = 0; y < SIZE; y++)
      for (let x = 0; x < SIZE; x++) {
        const s = (y * SIZE + x) * 4, d = ((oy + y) * W + ox + x) * 4, a = p[s + 3] / 255;
        for (let c = 0; c < 3; c++) sheet[d + c] = Math.round(p[s + c] * a + sheet[d + c] * (1 - a));
      }
  });
  writeFileSync(sheetPath, encodePng(sheet, W, H));
}
