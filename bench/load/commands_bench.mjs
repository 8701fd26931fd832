// The host process under bursts of commands from its own page: arguments
// far beyond their limit with a small command just after them, twenty
// commands at once whose arguments are just within it, and thirty 10 MB
// uploads aborted once their bytes are in. Prints each burst's peak and
// settled resident memory against its idle figure, and the host's threads
// and open descriptors before, at peak and after.
// Usage (inside a private session, see run.sh): node commands_bench.mjs
// [arguments] [within] [aborts], the bursts to run (default: all three).


import { startSignedIn } from "../../e2e/harness.mjs";
import { CHAT, MiB, SETTLE_MS, figures, hostPid, peakDuring } from "./host_figures.mjs";
import { uploadsFromPage } from "./page_uploads.mjs";


const line = (label, idle, peak, after) =>
  console.log(
    `${label.padEnd(22)} memory idle ${(idle.rss / MiB).toFixed(0)} MiB, peak ${(peak.rss / MiB).toFixed(0)} MiB ` +
      `(${(peak.rss / idle.rss).toFixed(2)}×), settled ${(after.rss / MiB).toFixed(0)} MiB ` +
      `(${(after.rss / idle.rss).toFixed(2)}×); threads ${idle.threads} → ${peak.threads} → ${after.threads}; ` +
      `descriptors ${idle.fds} → ${peak.fds} → ${after.fds}`,
  );

const settle = () => new Promise((r) => setTimeout(r, SETTLE_MS));
const chosen = process.argv.slice(2);
const runs = (name) => chosen.length === 0 || chosen.includes(name);

let run;
try {
  run = await startSignedIn();
  const { session, driver } = run;
  await session.call("POST", "/timeouts", { script: 10 * 60 * 1000 });
  const pid = await hostPid(driver.proc.pid);
  await settle();
  let idle = await figures(pid);
  let after;

  // A command's arguments far beyond their limit, and a small command sent
  // just after it, which must not wait for it.
  let oversized;
  if (runs("arguments")) {
    const arguments_ = await peakDuring(pid, async () => {
      oversized = await session.executeAsync(
        `const big = "[" + "{},".repeat(20 * 1024 * 1024) + "{}]";
         const body = '{"count":1,"pad":' + big + "}";
         const call = (cmd, text) => {
           const sent = performance.now();
           return fetch("ipc://localhost/" + cmd, { method: "POST",
             headers: { "Content-Type": "application/json" }, body: text })
             .then(async (r) => ({ ok: r.ok, text: await r.text(), sent, ms: performance.now() - sent }));
         };
         const large = call("set_unread", body);
         const small = new Promise((r) => setTimeout(r, 50)).then(() => call("app_environment", "{}"));
         Promise.all([large, small]).then(([l, s]) => done({ large: l, small: s, bytes: body.length }),
           (e) => done({ error: String(e) }));`,
      );
    });
    await settle();
    after = await figures(pid);
    if (oversized.error || oversized.large.ok || !oversized.small.ok)
      throw new Error(`oversized arguments: ${JSON.stringify(oversized).slice(0, 300)}`);
    line("60 MiB arguments", idle, arguments_, after);
    console.log(
      `${"".padEnd(22)} refused with ${oversized.large.text} after ${oversized.large.ms.toFixed(0)} ms; ` +
        `a small command, which the page could send ${(oversized.small.sent - oversized.large.sent).toFixed(0)} ms ` +
        `after it, answered ${oversized.small.ms.toFixed(0)} ms after it was sent`,
    );
    idle = after;
  }

  // Twenty commands at once, each with arguments just within the limit.
  if (runs("within")) {
    const withinLimit = await peakDuring(pid, async () => {
      const answers = await session.executeAsync(
        `const pad = "[" + "{},".repeat(340 * 1024) + "{}]";
         const body = '{"count":1,"pad":' + pad + "}";
         Promise.all(Array.from({ length: 20 }, () => fetch("ipc://localhost/set_unread", { method: "POST",
           headers: { "Content-Type": "application/json" }, body }).then((r) => r.status)))
           .then(done, (e) => done({ error: String(e) }));`,
      );
      if (!Array.isArray(answers) || answers.some((s) => s !== 200))
        throw new Error(`arguments within the limit: ${JSON.stringify(answers).slice(0, 200)}`);
    });
    await settle();
    after = await figures(pid);
    line("20 × 1 MiB arguments", idle, withinLimit, after);
    idle = after;
  }

  // Thirty uploads of 10 MB, each aborted once its bytes are in and never
  // forgotten.
  if (runs("aborts")) {
    const aborts = await peakDuring(pid, async () => {
      await uploadsFromPage(session, CHAT, { count: 30, size: 10 * 1000 * 1000, prefix: "abort", abort: true });
    });
    await settle();
    after = await figures(pid);
    line("30 aborted uploads", idle, aborts, after);
  }
} finally {
  await run?.stop();
}
