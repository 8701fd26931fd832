// The host process under load from its own page: every kind of media
// request (whole files of any size, closed, open and unusable ranges, disk
// hits and misses, a slow service), then concurrent uploads. For each case it
// prints the host's resident memory idle, at peak and settled, with its
// threads and open descriptors.
// Usage (inside a private session, see run.sh): node load_bench.mjs

import { randomBytes } from "node:crypto";
import { readFile, readdir } from "node:fs/promises";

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
  const fds = (await readdir(`/proc/${pid}/fd`)).length;
  return { rss: field("VmRSS") * 1024, threads: field("Threads"), fds };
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
      peak.fds = Math.max(peak.fds, now.fds);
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
    `${label.padEnd(44)} memory idle ${(idle.rss / MiB).toFixed(0)} MiB, peak ${(peak.rss / MiB).toFixed(0)} MiB ` +
      `(${(peak.rss / idle.rss).toFixed(2)}×), settled ${(after.rss / MiB).toFixed(0)} MiB ` +
      `(${(after.rss / idle.rss).toFixed(2)}×); threads ${idle.threads} → ${peak.threads} → ${after.threads}; ` +
      `descriptors ${idle.fds} → ${peak.fds} → ${after.fds}`,
  );

// In the page: fetches every URL with these headers at once and reads each
// body as a stream; answers each body's length, or minus its status.
const FETCH_ALL = `const [urls, headers] = arguments;
  const one = async (url) => {
    const r = await fetch(url, { headers });
    if (!r.ok) return -r.status;
    const reader = r.body.getReader();
    let n = 0;
    for (;;) {
      const { done: end, value } = await reader.read();
      if (end) return n;
      n += value.byteLength;
    }
  };
  Promise.all(urls.map(one)).then(done, (e) => done({ error: String(e) }));`;

async function fetchAll(session, urls, headers, expected) {
  const sizes = await session.executeAsync(FETCH_ALL, [urls, headers]);
  const wrong = Array.isArray(sizes) ? sizes.filter((n, i) => n !== expected[i]) : sizes;
  if (!Array.isArray(sizes) || wrong.length > 0)
    throw new Error(`expected ${JSON.stringify(expected.slice(0, 3))}…, got ${JSON.stringify(wrong).slice(0, 200)}`);
}

/** One case: idle figures, the peak while `work` runs, and the figures once it has settled. */
async function measure(pid, label, work) {
  const idle = await figures(pid);
  const peak = await peakDuring(pid, work);
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  line(label, idle, peak, await figures(pid));
}

const times = (n, value) => Array.from({ length: n }, () => value);

let run;
try {
  run = await startSignedIn();
  const { session, devserver, driver, token } = run;
  await session.call("POST", "/timeouts", { script: 10 * 60 * 1000 });
  const pid = await hostPid(driver.proc.pid);
  // One stream, not presigned parts, for the large files.
  await devserver.control("/uploads", { partThreshold: 600 * 1000 * 1000 });
  const url = (id) => `bvfile://localhost${CHAT}/messages/${id}/file`;
  const huge = url(await postFile(devserver, token, "huge.mp4", randomBytes(500 * 1000 * 1000)));
  const large = url(await postFile(devserver, token, "large.mp4", randomBytes(60 * 1000 * 1000)));
  const cached = url(await postFile(devserver, token, "cached.mp4", randomBytes(39 * MiB)));
  const medium = url(await postFile(devserver, token, "medium.mp4", randomBytes(30 * MiB)));
  const pictures = [];
  for (let i = 0; i < 100; i++)
    pictures.push(url(await postFile(devserver, token, `picture${i}.png`, randomBytes(100 * 1000))));
  await new Promise((r) => setTimeout(r, 3000));

  await measure(pid, "2 whole requests, 500 MB file", () =>
    fetchAll(session, times(2, huge), {}, times(2, 500 * 1000 * 1000)));
  await measure(pid, "50 whole requests, 30 MiB file (1 miss)", () =>
    fetchAll(session, times(50, medium), {}, times(50, 30 * MiB)));
  await measure(pid, "20 bytes=0-59999999, 60 MB file, uncached", () =>
    fetchAll(session, times(20, large), { Range: "bytes=0-59999999" }, times(20, 60 * 1000 * 1000)));
  await fetchAll(session, [cached], {}, [39 * MiB]);
  await measure(pid, "20 ranges over all of a cached 39 MiB file", () =>
    fetchAll(session, times(20, cached), { Range: "bytes=0-99999999" }, times(20, 39 * MiB)));
  await measure(pid, "50 unusable ranges (items=0-), cached 30 MiB", () =>
    fetchAll(session, times(50, medium), { Range: "items=0-" }, times(50, 30 * MiB)));
  await measure(pid, "50 open ranges, 500 MB file", async () => {
    for (const from of [0, 100 * MiB, 300 * MiB])
      await fetchAll(session, times(50, huge), { Range: `bytes=${from}-` }, times(50, 4 * MiB));
  });
  // A slow service: every file answer 20 s late.
  const fault = await devserver.control("/faults", {
    method: "GET",
    path: `/api${CHAT}/messages/*`,
    delayMs: 20_000,
  });
  await measure(pid, "100 pictures behind a 20 s delay, all load", () =>
    fetchAll(session, pictures, {}, times(100, 100 * 1000)));
  await devserver.control(`/faults/${fault.id}`, undefined, "DELETE");

  await measure(pid, "20 uploads", async () => {
    const results = await session.executeAsync(`const [chat, size] = arguments;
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
} finally {
  await run?.stop();
}
