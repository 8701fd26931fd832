// Test pages of the web client, built by Vite into a temporary folder and
// never shipped: the design-system gallery (web/ui/demo), served from
// loopback so the real web view can show it, page scripts that a test runs
// inside the app's own page, and pages the program serves on its own origin
// in automation runs (--test-pages).

import { execFile } from "node:child_process";
import { once } from "node:events";
import { createReadStream } from "node:fs";
import { mkdtemp, readdir, readFile, rm, stat, writeFile } from "node:fs/promises";
import http from "node:http";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { promisify } from "node:util";

export const WEB_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../web");
export const GALLERY_PAGE = "/ui/demo/index.html";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".wasm": "application/wasm",
  ".riv": "application/octet-stream",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".webp": "image/webp",
  ".woff2": "font/woff2",
  ".mp3": "audio/mpeg",
  ".ogg": "audio/ogg",
  ".wav": "audio/wav",
};

/**
 * Builds with the client's own Vite and plugins into a temporary folder;
 * `build` is Vite's build section without its output folder, `base` the URL
 * path the result is served under.
 */
async function buildWithClientVite(build, { base = "/", publicDir = "public" } = {}) {
  const dir = await mkdtemp(path.join(os.tmpdir(), "velmo-page-"));
  const outDir = path.join(dir, "site");
  // The config lives outside web/, so it names its imports by file URL.
  const fromWeb = createRequire(path.join(WEB_DIR, "package.json"));
  const react = pathToFileURL(fromWeb.resolve("@vitejs/plugin-react")).href;
  const config = path.join(dir, "page.config.mjs");
  await writeFile(
    config,
    `import react from ${JSON.stringify(react)};
export default {
  root: ${JSON.stringify(WEB_DIR)},
  base: ${JSON.stringify(base)},
  plugins: [react()],
  publicDir: ${JSON.stringify(publicDir)},
  logLevel: "warn",
  build: ${JSON.stringify({ ...build, outDir, emptyOutDir: true, target: "es2022" })},
};
`,
  );
  await promisify(execFile)("npx", ["vite", "build", "--config", config], {
    cwd: WEB_DIR,
    maxBuffer: 16 * 1024 * 1024,
  });
  return { dir, outDir, remove: () => rm(dir, { recursive: true, force: true }) };
}

/** Builds the gallery; gives the folder. */
export function buildGallery() {
  return buildWithClientVite({
    assetsInlineLimit: 0,
    rollupOptions: { input: path.join(WEB_DIR, "ui/demo/index.html") },
  });
}

/**
 * Builds a test page (an HTML entry relative to web/) for the program to serve
 * under "/_test/" from the folder given with --test-pages; the asset table's
 * own files (emoji, scenes) stay where they are. Gives the folder.
 */
export function buildTestPage(entry) {
  return buildWithClientVite(
    { assetsInlineLimit: 0, rollupOptions: { input: path.join(WEB_DIR, entry) } },
    { base: "/_test/", publicDir: false },
  );
}

/**
 * Builds a test page's entry (relative to web/) as one classic script, to be
 * run inside the app's own page; gives its text.
 */
export async function buildPageScript(entry) {
  const built = await buildWithClientVite({
    copyPublicDir: false,
    lib: { entry: path.join(WEB_DIR, entry), formats: ["iife"], name: "velmoTestPage" },
  });
  try {
    const [script] = (await readdir(built.outDir)).filter((name) => name.endsWith(".js"));
    return await readFile(path.join(built.outDir, script), "utf8");
  } finally {
    await built.remove();
  }
}

/** Serves a folder read-only on 127.0.0.1 at a free port. */
export async function serveFolder(root) {
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const file = path.resolve(root, "." + decodeURIComponent(url.pathname));
    const inside = file === root || file.startsWith(root + path.sep);
    const info = inside ? await stat(file).catch(() => null) : null;
    if (req.method !== "GET" || !info?.isFile()) {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("not found");
      return;
    }
    res.writeHead(200, {
      "Content-Type": TYPES[path.extname(file).toLowerCase()] ?? "application/octet-stream",
      "Content-Length": info.size,
    });
    createReadStream(file).pipe(res);
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
