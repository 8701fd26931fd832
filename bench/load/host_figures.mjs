// The host process's figures for the load benchmarks: resident memory,
// threads and open descriptors, now and at their highest while work runs.
import { readFile, readdir } from "node:fs/promises";

import { descendants } from "../processes.mjs";

export const MiB = 1024 * 1024;
export { CHAT } from "../stand_in_files.mjs";
// Long enough for the pools' idle threads to leave (after 30 s without work)
// and freed memory to go back.
export const SETTLE_MS = 35_000;

/** The program started under the driver. */
export async function hostPid(driverPid) {
  const host = (await descendants(driverPid)).find((p) => p.name === "brask-velmo");
  if (!host) throw new Error("the host process was not found");
  return host.pid;
}

export async function figures(pid) {
  const status = await readFile(`/proc/${pid}/status`, "utf8");
  const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+)`, "m"))[1]);
  const fds = (await readdir(`/proc/${pid}/fd`)).length;
  return { rss: field("VmRSS") * 1024, threads: field("Threads"), fds };
}

/** Samples the process while `work` runs; answers the highest figures seen. */
export async function peakDuring(pid, work) {
  const peak = await figures(pid);
  let running = true;
  const sampler = (async () => {
    while (running) {
      const now = await figures(pid).catch(() => peak);
      for (const key of Object.keys(peak)) peak[key] = Math.max(peak[key], now[key]);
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
