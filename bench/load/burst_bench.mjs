// The host under a burst of picture requests from its own page: 10,000
// `bvfile` fetches at once (1,000 pictures, ten requests each, in a shuffled
// order; the first request of each finds it only at the service), under a
// limit of 1,024 open descriptors (run.sh sets it). Prints the burst's time,
// how its requests ended, the host's descriptor limit, and its resident
// memory, threads and open descriptors idle (after a few pictures, settled),
// at peak and settled; then whether the host still answers.
// Usage (inside a private session with that limit, see run.sh): node burst_bench.mjs

import { randomBytes } from "node:crypto";
import { readFile } from "node:fs/promises";

import { startSignedIn } from "../../e2e/harness.mjs";
import { CHAT, MiB, SETTLE_MS, figures, hostPid, peakDuring } from "./host_figures.mjs";

const PICTURES = 1000;
const EACH = 10;

async function postPicture(devserver, token, name) {
  const api = async (method, path, body, type = "application/json") => {
    const r = await fetch(devserver.base + "/api" + path, {
      method,
      headers: { authorization: `Bearer ${token}`, "content-type": type },
      body: type === "application/json" ? JSON.stringify(body) : body,
    });
    const text = await r.text();
    if (!r.ok) throw new Error(`${method} ${path}: ${r.status} ${text}`);
    return text ? JSON.parse(text).data : null;
  };
  // Where the page does not look, so that it loads none of them itself.
  const channel = `${CHAT}/channels/c-design`;
  const bytes = randomBytes(20 * 1000);
  const up = await api("POST", `${channel}/uploads`, { name, size: bytes.length });
  await api("PUT", `${CHAT}/uploads/${up.token}`, bytes, "application/octet-stream");
  return (await api("POST", `${channel}/uploads/complete`, { token: up.token })).id;
}

// In the page: every URL fetched at once, each body read to its end; the
// outcome of each (its length, or minus its status, or "failed") is counted
// and left on the page to be looked for.
const BURST = `const [urls] = arguments;
  const one = async (url) => {
    try {
      const r = await fetch(url);
      if (!r.ok) return "status " + r.status;
      const body = await r.arrayBuffer();
      return body.byteLength === 20000 ? "loaded" : "short";
    } catch (e) {
      return "failed";
    }
  };
  window.burstResult = undefined;
  Promise.all(urls.map(one)).then((outcomes) => {
    const counts = {};
    for (const o of outcomes) counts[o] = (counts[o] ?? 0) + 1;
    window.burstResult = counts;
  });`;

async function descriptorLimit(pid) {
  const limits = await readFile(`/proc/${pid}/limits`, "utf8");
  const [, soft, hard] = limits.match(/^Max open files\s+(\d+)\s+(\d+)/m);
  return { soft: Number(soft), hard: Number(hard) };
}

const alive = (pid) => readFile(`/proc/${pid}/status`, "utf8").then(() => true, () => false);

let run;
try {
  run = await startSignedIn();
  const { session, devserver, driver, token } = run;
  await session.call("POST", "/timeouts", { script: 10 * 60 * 1000 });
  const pid = await hostPid(driver.proc.pid);
  const ids = [];
  for (let i = 0; i < PICTURES; i++) ids.push(await postPicture(devserver, token, `burst${i}.png`));
  const urls = ids.flatMap((id) => Array.from({ length: EACH }, () => `bvfile://localhost${CHAT}/messages/${id}/file`));
  for (let i = urls.length - 1; i > 0; i--) {
    const j = Math.floor(Math.random() * (i + 1));
    [urls[i], urls[j]] = [urls[j], urls[i]];
  }
  // Idle as a program that has shown pictures before: its media code and
  // the libraries it loads on first use are in.
  await session.execute(BURST, [urls.slice(0, 20)]);
  while ((await session.execute("return window.burstResult ?? null;")) === null)
    await new Promise((r) => setTimeout(r, 250));
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  const limit = await descriptorLimit(pid);
  const idle = await figures(pid);
  const start = performance.now();
  let outcomes;
  const peak = await peakDuring(pid, async () => {
    await session.execute(BURST, [urls]);
    while ((outcomes = await session.execute("return window.burstResult ?? null;")) === null) {
      if (!(await alive(pid))) throw new Error("the host died during the burst");
      await new Promise((r) => setTimeout(r, 250));
    }
  });
  const seconds = (performance.now() - start) / 1000;
  await new Promise((r) => setTimeout(r, SETTLE_MS));
  const after = await figures(pid);
  console.log(
    `${urls.length} picture requests at once (${PICTURES} pictures), host descriptors ${limit.soft} of ${limit.hard}: ` +
      `${seconds.toFixed(1)} s; ${Object.entries(outcomes).map(([k, v]) => `${v} ${k}`).join(", ")}`,
  );
  console.log(
    `${"".padEnd(8)}memory idle ${(idle.rss / MiB).toFixed(0)} MiB, peak ${(peak.rss / MiB).toFixed(0)} MiB ` +
      `(${(peak.rss / idle.rss).toFixed(2)}×), settled ${(after.rss / MiB).toFixed(0)} MiB ` +
      `(${(after.rss / idle.rss).toFixed(2)}×); threads ${idle.threads} → ${peak.threads} → ${after.threads}; ` +
      `descriptors ${idle.fds} → ${peak.fds} → ${after.fds}`,
  );
  const answer = await session.execute("return fetch(arguments[0]).then((r) => r.status);", [urls[0]]);
  console.log(`${"".padEnd(8)}after the burst the host ${(await alive(pid)) ? "still answers " + answer : "is gone"}`);
} finally {
  await run?.stop();
}
