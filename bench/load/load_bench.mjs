// The host process under load from its own page: every kind of media
// request (whole files of any size, closed, open and unusable ranges, disk
// hits and misses, a slow service), then concurrent uploads, then a download
// while four update checks wait on a release host that never answers. For
// each case it prints the time it took and the host's resident memory idle,
// at peak and settled, with its threads and open descriptors; and the
// download's time beside the checks against its time alone.
// Usage (inside a private session, see run.sh): node load_bench.mjs; with
// VELMO_LOAD_ONLY set, only the cases whose label holds that text run.

import { randomBytes } from "node:crypto";
import { mkdirSync } from "node:fs";
import path from "node:path";

import { startSignedIn } from "../../e2e/harness.mjs";
import { CHAT, MiB, SETTLE_MS, figures, hostPid, peakDuring } from "./host_figures.mjs";
import { postFile } from "../stand_in_files.mjs";
import { uploadsFromPage } from "./page_uploads.mjs";

// Only the cases whose label holds this text, when given.
const ONLY = process.env.VELMO_LOAD_ONLY;

const line = (label, seconds, idle, peak, after) =>
  console.log(
    `${label.padEnd(44)} ${seconds.toFixed(1).padStart(6)} s; memory idle ${(idle.rss / MiB).toFixed(0)} MiB, peak ${(peak.rss / MiB).toFixed(0)} MiB ` +
      `(${(peak.rss / idle.rss).toFixed(2)}×), settled ${(after.rss / MiB).toFixed(0)} MiB ` +
      `(${(after.rss / idle.rss).toFixed(2)}×); threads ${idle.threads} → ${peak.threads} → ${after.threads}; ` +
      `descriptors ${idle.fds} → ${peak.fds} → ${after.fds}`,
  );

// In the page: fetches every URL with these headers (or, given a list, each
// with its own) at once and reads each body as a stream; answers each body's length, or minus its status. The
// answer is left on the page and looked for, so no one call to the driver
// lasts as long as the work does.
const FETCH_ALL = `const [urls, headers] = arguments;
  const one = async (url, i) => {
    const r = await fetch(url, { headers: Array.isArray(headers) ? headers[i] : headers });
    if (!r.ok) return -r.status;
    const reader = r.body.getReader();
    let n = 0;
    for (;;) {
      const { done: end, value } = await reader.read();
      if (end) return n;
      n += value.byteLength;
    }
  };
  window.loadBenchResult = undefined;
  Promise.all(urls.map(one)).then(
    (sizes) => (window.loadBenchResult = sizes),
    (e) => (window.loadBenchResult = { error: String(e) }));`;

async function fetchAll(session, urls, headers, expected) {
  await session.execute(FETCH_ALL, [urls, headers]);
  let sizes;
  while ((sizes = await session.execute("return window.loadBenchResult ?? null;")) === null)
    await new Promise((r) => setTimeout(r, 250));
  const wrong = Array.isArray(sizes) ? sizes.filter((n, i) => n !== expected[i]) : sizes;
  if (!Array.isArray(sizes) || wrong.length > 0)
    throw new Error(`expected ${JSON.stringify(expected.slice(0, 3))}…, got ${JSON.stringify(wrong).slice(0, 200)}`);
}

/** One case: idle figures, the peak while `work` runs, and the figures once it has settled. */
async function measure(pid, label, work) {
  if (ONLY && !label.includes(ONLY)) return;
  const idle = await figures(pid);
  const start = performance.now();
  const peak = await peakDuring(pid, work);
  const seconds = (performance.now() - start) / 1000;
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  line(label, seconds, idle, peak, await figures(pid));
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
  const mediumId = await postFile(devserver, token, "medium.mp4", randomBytes(30 * MiB));
  const fresh = url(await postFile(devserver, token, "fresh.mp4", randomBytes(20 * MiB)));
  const medium = url(mediumId);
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
  // Every kind together: whole files past the disk cache's limit, a file
  // not yet on disk, closed, open and unusable ranges, disk hits.
  const mix = [
    [times(2, huge), {}, 500 * 1000 * 1000],
    [times(10, fresh), {}, 20 * MiB],
    [times(10, large), { Range: "bytes=0-59999999" }, 60 * 1000 * 1000],
    [times(10, cached), { Range: "bytes=0-99999999" }, 39 * MiB],
    [times(20, medium), { Range: "items=0-" }, 30 * MiB],
    [times(20, huge), { Range: `bytes=${200 * MiB}-` }, 4 * MiB],
  ];
  await measure(pid, "every kind at once (72 requests)", () =>
    fetchAll(
      session,
      mix.flatMap(([urls]) => urls),
      mix.flatMap(([urls, headers]) => urls.map(() => headers)),
      mix.flatMap(([urls, , size]) => urls.map(() => size)),
    ));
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
    await uploadsFromPage(session, CHAT, { count: 20, size: 8 * MiB, prefix: "load" });
  });

  // A download of the 30 MiB file alone, then again while four update checks
  // wait on a release host that never answers (their limit is 30 s); the
  // best of three each.
  mkdirSync(path.join(process.env.HOME, "Downloads"), { recursive: true });
  const save = async (name) => {
    const started = performance.now();
    const answer = await session.executeAsync(
      `fetch("ipc://localhost/file_save", { method: "POST", headers: { "Content-Type": "application/json" },
         body: JSON.stringify({ downloadId: arguments[1], path: arguments[0], fileName: arguments[1], open: false }) })
       .then((r) => r.text().then((t) => done({ ok: r.ok, body: t })), (e) => done({ ok: false, body: String(e) }));`,
      [`${CHAT}/messages/${mediumId}/file`, name],
    );
    if (!answer.ok) throw new Error(`file_save: ${answer.body}`);
    return (performance.now() - started) / 1000;
  };
  const manifest = "/releases/velmo/dev/latest.json";
  let alone = Infinity;
  let beside = Infinity;
  await measure(pid, "4 silent update checks beside downloads", async () => {
    for (let n = 0; n < 3; n++) alone = Math.min(alone, await save(`alone-${n}.mp4`));
    await devserver.control("/faults", { path: manifest, noAnswer: true });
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
    await devserver.control("/faults", undefined, "DELETE");
  });
  if (beside < Infinity)
    console.log(
      `download of 30 MiB alone ${alone.toFixed(2)} s, beside 4 silent update checks ${beside.toFixed(2)} s ` +
        `(${(beside / alone).toFixed(2)}×)`,
    );
} finally {
  await run?.stop();
}
