// The web client's bridge probe (web/core/testing/bridgeProbe.ts) built by
// Vite into one classic script, so a test can run the page's real bridge in
// the real web view of the program.

import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { WEB_DIR } from "./gallery-site.mjs";

/** The probe's script text; it defines the global `velmoProbe`. */
export async function buildBridgeProbe() {
  const dir = await mkdtemp(path.join(os.tmpdir(), "velmo-probe-"));
  try {
    const config = path.join(dir, "probe.config.mjs");
    await writeFile(
      config,
      `export default {
  root: ${JSON.stringify(WEB_DIR)},
  logLevel: "warn",
  publicDir: false,
  build: {
    outDir: ${JSON.stringify(path.join(dir, "out"))},
    emptyOutDir: true,
    target: "es2022",
    minify: false,
    lib: {
      entry: ${JSON.stringify(path.join(WEB_DIR, "core/testing/bridgeProbe.ts"))},
      formats: ["iife"],
      name: "velmoProbe",
      fileName: () => "probe.js",
    },
  },
};
`,
    );
    await promisify(execFile)("npx", ["vite", "build", "--config", config], { cwd: WEB_DIR, maxBuffer: 16 * 1024 * 1024 });
    return await readFile(path.join(dir, "out", "probe.js"), "utf8");
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}
