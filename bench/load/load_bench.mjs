// The host process under bursts from its own page: 50 concurrent media
// requests for one 30 MB file, then 20 concurrent uploads, then a download of
// that file while four update checks wait on a release host that never
// answers. Prints its peak and settled resident memory against its idle
// figure, and its thread count before, at peak and after, as ratios; and the
// download's time beside the checks against its time alone.
// Usage (inside a private session, see run.sh): node load_bench.mjs

import { randomBytes } from "node:crypto";
import { mkdirSync } from "node:fs";
import { readFile } from "node:fs/promises";
import path from "node:path";

import { startSignedIn } from "../../e2e/harness.mjs";
import { descendants } from "../processes.mjs";

const MiB = 1024 * 1024;
const CHAT = "/workspaces/ws-harbour/chat";
// Idle threads of the host's pools leave after 30 s without work.
const SETTLE_MS = 35_000;

async function hostPid(driverPid) {
  const host = (await descendants(driverPid)).find((p) => p.name === "brask-velmo");
  if (!host) throw new Error("the host process was not found");
  return host.pid;
}

async function figures(pid) {
  const status = await readFile(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+)`, "m"))[1]);
  return { rss: field("VmRSS") * 1024, threads: field("Threads") };
}

/** Samples the process while `work` runs; answers the highest figures seen. */
async function peakDuring(pid, work) {
  const peak = await figures(pid);
  let running = true;
  const sampler = (async () => {
    while (running) {
      const now = await figures(pid).catch(() => peak);
      peak.rss = Math.max(peak.rss, now.rss);
      peak.threads = Math.max(peak.threads, now.threads);
      await new Promise((r) => setTimeout(r, 20));
    }
  })();
  try {
    await work();
  } finally {
    running = false;
    await sampler;
  }
  return peak;
}

async function api(devserver, token, method, path, body, type = "application/json") {
  const r = await fetch(devserver.base + "/api" + path, {
    method,
    headers: { authorization: `Bearer ${token}`, "content-type": type },
    body: type === "application/json" && body !== undefined ? JSON.stringify(body) : body,
  });
  const text = await r.text();
  if (!r.ok) throw new Error(`${method} ${path}: ${r.status} ${text}`);
  return text ? JSON.parse(text).data : null;
}

async function postFile(devserver, token, name, bytes) {
  const up = await api(devserver, token, "POST", `${CHAT}/channels/c-general/uploads`, { name, size: bytes.length });
  await api(devserver, token, "PUT", `${CHAT}/uploads/${up.token}`, bytes, "application/octet-stream");
  const message = await api(devserver, token, "POST", `${CHAT}/channels/c-general/uploads/complete`, { token: up.token });
  return message.id;
}

const line = (label, idle, peak, after) =>
  console.log(
    `${label.padEnd(20)} memory idle ${(idle.rss / MiB).toFixed(0)} MiB, peak ${(peak.rss / MiB).toFixed(0)} MiB ` +
      `(${(peak.rss / idle.rss).toFixed(2)}×), settled ${(after.rss / MiB).toFixed(0)} MiB ` +
      `(${(after.rss / idle.rss).toFixed(2)}×); threads ${idle.threads} → ${peak.threads} ` +
      `(${(peak.threads / idle.threads).toFixed(2)}×) → ${after.threads} (${(after.threads / idle.threads).toFixed(2)}×)`,
  );

let run;
try {
  run = await startSignedIn();
  const { session, devserver, driver, token } = run;
  await session.call("POST", "/timeouts", { script: 10 * 60 * 1000 });
  const pid = await hostPid(driver.proc.pid);
  // One stream, not presigned parts, for the large file.
  await devserver.control("/uploads", { partThreshold: 64 * MiB });
  const id = await postFile(devserver, token, "load.mp4", randomBytes(30 * MiB));
  const url = `bvfile://localhost${CHAT}/messages/${id}/file`;
  await new Promise((r) => setTimeout(r, 3000));

  let idle = await figures(pid);
  const media = await peakDuring(pid, async () => {
    const sizes = await session.executeAsync(
      `Promise.all(Array.from({ length: 50 }, () =>
         fetch(arguments[0]).then((r) => r.ok ? r.arrayBuffer().then((b) => b.byteLength) : -r.status)))
       .then(done, (e) => done({ error: String(e) }));`,
      [url],
    );
    if (!Array.isArray(sizes) || sizes.some((n) => n !== 30 * MiB))
      throw new Error(`media burst: ${JSON.stringify(sizes).slice(0, 200)}`);
  });
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  let after = await figures(pid);
  line("50 media requests", idle, media, after);

  idle = after;
  const uploads = await peakDuring(pid, async () => {
    const results = await session.executeAsync(
      `const [chat, size] = arguments;
       const call = async (cmd, args) => {
         const r = await fetch("ipc://localhost/" + cmd, { method: "POST",
           headers: { "Content-Type": "application/json" }, body: JSON.stringify(args) });
         const body = JSON.parse((await r.text()) || "null");
         if (!r.ok) throw new Error(cmd + ": " + body);
         return body;
       };
       const one = async (n) => {
         const created = await call("api_request", { method: "POST",
           path: chat + "/channels/c-general/uploads", body: { name: "load" + n + ".mp4", size } });
         if (created.status >= 300) throw new Error("upload create: " + created.status + " " + created.body);
         const target = JSON.parse(created.body).data;
         const id = "load-" + n;
         await call("upload_open", { uploadId: id, url: null, apiPath: chat + "/uploads/" + target.token,
                                     contentType: target.contentType, total: size });
         const data = new Uint8Array(size);
         for (let at = 0; at < size; at += 4194304) {
           const r = await fetch("ipc://localhost/upload_chunk", { method: "POST",
             headers: { "Content-Type": "application/octet-stream", "x-upload-id": id },
             body: data.slice(at, at + 4194304) });
           if (!r.ok) throw new Error("upload_chunk: " + (await r.text()));
         }
         return (await call("upload_finish", { uploadId: id })).status;
       };
       Promise.all(Array.from({ length: 20 }, (_, n) => one(n))).then(done, (e) => done({ error: String(e) }));`,
      [CHAT, 8 * MiB],
    );
    if (!Array.isArray(results) || results.some((s) => s !== 200))
      throw new Error(`upload burst: ${JSON.stringify(results).slice(0, 200)}`);
  });
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  after = await figures(pid);
  line("20 uploads", idle, uploads, after);

  // A download of the 30 MB file alone, then again while four update checks
  // wait on a release host that never answers (their limit is 30 s); the
  // best of three each.
  mkdirSync(path.join(process.env.HOME, "Downloads"), { recursive: true });
  const save = async (name) => {
    const started = performance.now();
    const answer = await session.executeAsync(
      `fetch("ipc://localhost/file_save", { method: "POST", headers: { "Content-Type": "application/json" },
         body: JSON.stringify({ downloadId: arguments[1], path: arguments[0], fileName: arguments[1], open: false }) })
       .then((r) => r.text().then((t) => done({ ok: r.ok, body: t })), (e) => done({ ok: false, body: String(e) }));`,
      [`${CHAT}/messages/${id}/file`, name],
    );
    if (!answer.ok) throw new Error(`file_save: ${answer.body}`);
    return (performance.now() - started) / 1000;
  };
  const manifest = "/releases/velmo/dev/latest.json";
  idle = after;
  let alone = Infinity;
  for (let n = 0; n < 3; n++) alone = Math.min(alone, await save(`alone-${n}.mp4`));
  await devserver.control("/faults", { path: manifest, noAnswer: true });
  let beside = Infinity;
  const checks = await peakDuring(pid, async () => {
    await session.execute(
      `window.__updateChecks = Promise.allSettled(Array.from({ length: 4 }, () =>
         fetch("ipc://localhost/update_check", { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" })));`,
    );
    for (let waited = 0; (await devserver.control(`/requests?prefix=${manifest}`)).length < 4; waited += 50) {
      if (waited > 20_000) throw new Error("the update checks did not reach the release host");
      await new Promise((r) => setTimeout(r, 50));
    }
    for (let n = 0; n < 3; n++) beside = Math.min(beside, await save(`beside-checks-${n}.mp4`));
    await session.executeAsync(`window.__updateChecks.then(() => done(true));`);
  });
  await devserver.control("/faults", undefined, "DELETE");
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  after = await figures(pid);
  line("4 silent checks", idle, checks, after);
  console.log(
    `download of 30 MiB   alone ${alone.toFixed(2)} s, beside 4 silent update checks ${beside.toFixed(2)} s ` +
      `(${(beside / alone).toFixed(2)}×)`,
  );
} finally {
  await run?.stop();
}
