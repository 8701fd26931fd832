// By-hand check of the generated scenes in the runtime the client ships:
// serves the page, the runtime and the scenes on 127.0.0.1, runs headless
// Chromium against it, prints what each scene reported and writes a contact
// sheet per scene (one picture per input value) into the output folder.
//
// Usage: node scripts/artwork/verify/verify-scenes.mjs [public dir] [sheet dir]
// Needs the Debian package "chromium".
import { createServer } from "node:http";
import { readFileSync, writeFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { join, dirname, basename } from "node:path";
import { fileURLToPath } from "node:url";
import { spawn } from "node:child_process";
import { tmpdir } from "node:os";
import { createRequire } from "node:module";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "..", "..", "..");
const lists = createRequire(import.meta.url)("../lists.json");
const publicDir = process.argv[2] ?? join(root, "web", "public");
const sheetDir = process.argv[3] ?? join(tmpdir(), "scene-sheets");
mkdirSync(sheetDir, { recursive: true });
const runtimeDir = join(root, "web", "node_modules", "@rive-app", "canvas-lite");

const range = (n) => Array.from({ length: n }, (_, i) => i);
const SCENES = [
  { file: "brask-mascot.riv", machine: "Mascot", input: "mood", values: range(lists.moods.length), width: 240, height: 200, settleMs: 420, ground: "#f4f4f0" },
  { file: "brask-mascot-dark.riv", machine: "Mascot", input: "mood", values: range(lists.moods.length), width: 240, height: 200, settleMs: 420, ground: "#17181c" },
  { file: "brask-emoji.riv", machine: "Emoji", input: "emoji", values: range(lists.emoji.length), width: 128, height: 128, settleMs: 150, ground: "#c0c0c0" },
  { file: "brask-frame.riv", machine: "Frame", input: "level", values: range(5), width: 200, height: 200, settleMs: 400, ground: "#f4f4f0" },
  { file: "brask-frame-dark.riv", machine: "Frame", input: "level", values: range(5), width: 200, height: 200, settleMs: 400, ground: "#17181c" },
  { file: "brask-velmo.riv", machine: "Velmo", input: "surface", values: range(2), width: 194, height: 194, settleMs: 300, ground: "#808080" },
].filter((s) => !process.env.ONLY || s.file.includes(process.env.ONLY));

let chrome;
const server = createServer((req, res) => {
  const send = (type, body) => { res.writeHead(200, { "content-type": type }); res.end(body); };
  if (req.method === "POST") {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      res.end("ok");
      if (req.url.startsWith("/sheet/")) {
        writeFileSync(join(sheetDir, basename(req.url)), Buffer.from(body.split(",")[1], "base64"));
      } else if (req.url === "/done") {
        const results = JSON.parse(body);
        for (const r of results) console.log(JSON.stringify(r));
        const failed = results.filter((r) => r.error);
        console.log(`sheets in ${sheetDir}`);
        chrome.kill();
        server.close();
        process.exitCode = failed.length ? 1 : 0;
      }
    });
    return;
  }
  try {
    if (req.url === "/rive.js") return send("text/javascript", readFileSync(join(runtimeDir, "rive.js")));
    if (req.url === "/rive.wasm") return send("application/wasm", readFileSync(join(publicDir, "rive", "rive.wasm")));
    if (req.url.startsWith("/scenes/")) return send("application/octet-stream", readFileSync(join(publicDir, "rive", basename(req.url))));
    if (req.url.startsWith("/check.html")) return send("text/html", readFileSync(join(here, "check.html")));
  } catch {}
  res.writeHead(404);
  res.end();
});

server.listen(0, "127.0.0.1", () => {
  const url = `http://127.0.0.1:${server.address().port}/check.html#${encodeURIComponent(JSON.stringify(SCENES))}`;
  const profile = mkdtempSync(join(tmpdir(), "scene-check-"));
  chrome = spawn("chromium", [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
    `--user-data-dir=${profile}`, "--remote-debugging-port=0", url,
  ], { stdio: ["ignore", "ignore", process.env.VERBOSE ? "inherit" : "ignore"] });
  chrome.on("exit", () => setTimeout(() => { try { rmSync(profile, { recursive: true, force: true, maxRetries: 5 }); } catch {} }, 500));
  setTimeout(() => { console.error("timed out"); chrome.kill(); server.close(); process.exitCode = 1; }, 240000).unref();
});
