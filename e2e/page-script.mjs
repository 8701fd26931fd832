// A module of the web client built on its own into one script, for tests and
// benchmarks that run it inside the program's page (the one page that may
// call the host). It never enters the program's asset table.

import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";

import { WEB_DIR } from "./gallery-site.mjs";

/** Builds `entry` (relative to web/) into a script; answers its text. */
export async function buildPageScript(entry) {
  const dir = await mkdtemp(path.join(os.tmpdir(), "velmo-page-script-"));
  try {
    const config = path.join(dir, "script.config.mjs");
    await writeFile(
      config,
      `export default {
  root: ${JSON.stringify(WEB_DIR)},
  publicDir: false,
  logLevel: "warn",
  build: {
    outDir: ${JSON.stringify(path.join(dir, "out"))},
    emptyOutDir: true,
    target: "es2022",
    lib: {
      entry: ${JSON.stringify(path.join(WEB_DIR, entry))},
      name: "velmoPageScript",
      formats: ["iife"],
      fileName: () => "script.js",
    },
  },
};
`,
    );
    await promisify(execFile)("npx", ["vite", "build", "--config", config], {
      cwd: WEB_DIR,
      maxBuffer: 16 * 1024 * 1024,
    });
    return await readFile(path.join(dir, "out", "script.js"), "utf8");
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}
