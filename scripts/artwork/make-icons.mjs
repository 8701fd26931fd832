// Writes the application picture (<public>/app-icon.png, 1024 × 1024) and the
// window/tray icon (256 × 256): the brand mark on a rounded dark plate, with
// transparent corners.
// Usage: node make-icons.mjs <public dir> <window icon file>
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { R, G } from "./shapes.mjs";
import { render } from "./raster.mjs";
import { encodePng } from "./png.mjs";
import { LOGO_COLORS, mark } from "./logo-art.mjs";

const [publicDir, windowIcon] = process.argv.slice(2);
if (!publicDir || !windowIcon) throw new Error("usage: make-icons.mjs <public dir> <window icon file>");

const PLATE = "#1e1a14";
const { shapes } = mark(LOGO_COLORS.dark);
// The mark's visual centre sits a little below the middle of its view.
const icon = [R(48.5, 48.5, 92, 92, { r: 21, fill: PLATE }), G({ x: 48.5, y: 48.5, sx: 0.8, sy: 0.8 }, [G({ x: -48.5, y: -52 }, shapes)])];

function write(file, size) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, encodePng(render(icon, 97, 97, size, size), size, size));
}
write(join(publicDir, "app-icon.png"), 1024);
write(windowIcon, 256);
