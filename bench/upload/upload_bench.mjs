// One run of the real program against the stand-in: a file shared through
// the upload queue in the program's page, as one stream and as presigned
// parts, each against the same bytes shared through the host's commands
// alone, with the web process's peak memory growth against the file's size.
// Usage (inside a private session, see run.sh): node upload_bench.mjs [MiB]

import { execFile } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { createWriteStream } from "node:fs";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";

import { startSignedIn } from "../../e2e/harness.mjs";
import { descendants } from "../processes.mjs";
import { buildPageScript } from "../../e2e/page-script.mjs";

const MiB = 1024 * 1024;
const mib = Number(process.argv[2] ?? 100);
const size = mib * MiB;
const HOST_ONLY = process.env.VELMO_UPLOAD_HOST_ONLY;

async function writeRandomFile(file) {
  const hash = createHash("sha256");
  const out = createWriteStream(file);
  for (let m = 0; m < mib; m++) {
    const block = randomBytes(MiB);
    hash.update(block);
    if (!out.write(block)) await new Promise((resolve) => out.once("drain", resolve));
  }
  await new Promise((resolve, reject) => out.end((e) => (e ? reject(e) : resolve())));
  return hash.digest("hex");
}

async function memoryKiB(pid, field) {
  const status = await readFile(`/proc/${pid}/status`, "utf8");
  return Number(status.match(new RegExp(`^${field}:\\s+(\\d+)`, "m"))[1]);
}

/** Starts a fresh peak for each process; answers their resident sizes now. */
async function resetPeaks(pids) {
  const before = new Map();
  for (const pid of pids) {
    await writeFile(`/proc/${pid}/clear_refs`, "5");
    before.set(pid, await memoryKiB(pid, "VmRSS"));
  }
  return before;
}

/** The largest rise of any process's peak above where it stood, in bytes. */
async function peakGrowth(before) {
  let most = 0;
  for (const [pid, rss] of before) most = Math.max(most, (await memoryKiB(pid, "VmHWM")) - rss);
  return most * 1024;
}

async function control(devserver, route, body) {
  const r = await fetch(devserver.base + route, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`${route}: ${r.status}`);
}

async function fileDigest(devserver, token, messageId) {
  const r = await fetch(`${devserver.base}/api/workspaces/ws-harbour/chat/messages/${messageId}/file`, {
    headers: { authorization: `Bearer ${token}` },
  });
  return createHash("sha256").update(Buffer.from(await r.arrayBuffer())).digest("hex");
}

async function hostOnly(devserver, file) {
  const { stdout } = await promisify(execFile)(HOST_ONLY, [devserver.base, file]);
  return JSON.parse(stdout);
}

const work = await mkdtemp(path.join(os.tmpdir(), "velmo-upload-bench-"));
let run;
try {
  const file = path.join(work, "bench.zip");
  const [digest, script] = await Promise.all([
    writeRandomFile(file),
    buildPageScript("core/testing/uploadDriver.ts"),
  ]);
  run = await startSignedIn();
  const { session, devserver, driver, token } = run;
  await session.call("POST", "/timeouts", { script: 20 * 60 * 1000 });
  await session.execute(script);
  const input = await session.find(await session.execute("return window.velmoUploadDriver.addFileInput();"));
  await session.type(input, file);

  const web = (await descendants(driver.proc.pid)).filter((p) => p.name.startsWith("WebKitWebProc"));
  if (web.length === 0) throw new Error("no web process found");

  const modes = [
    ["one stream", { partThreshold: size * 2 }],
    ["parts", { partThreshold: 16 * MiB, partSize: 8 * MiB }],
  ];
  console.log(`file: ${mib} MiB`);
  for (const [name, settings] of modes) {
    await control(devserver, "/_control/uploads", settings);
    const before = await resetPeaks(web.map((p) => p.pid));
    const queued = await session.executeAsync(
      "window.velmoUploadDriver.upload('ws-harbour', 'c-general').then(done, (e) => done({ error: String(e) }));",
    );
    const growth = await peakGrowth(before);
    if (queued.phase !== "done") throw new Error(`${name}: the queue failed: ${queued.error}`);
    if ((await fileDigest(devserver, token, queued.messageId)) !== digest)
      throw new Error(`${name}: the stand-in holds other bytes`);
    const plain = await hostOnly(devserver, file);
    const queueS = queued.ms / 1000;
    const label = plain.parts ? `${name} (${plain.parts})` : name;
    console.log(
      `${label.padEnd(12)} queue in the program ${queueS.toFixed(3)} s, host commands alone ` +
        `${plain.seconds.toFixed(3)} s, ratio ${(queueS / plain.seconds).toFixed(2)}; ` +
        `web process peak growth ${(growth / MiB).toFixed(1)} MiB, ${(growth / size).toFixed(3)} of the file`,
    );
  }
} finally {
  await run?.stop();
  await rm(work, { recursive: true, force: true });
}
