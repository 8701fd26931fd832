// One program against the seeded stand-in. Each run Ben sends two text files
// never seen before, one of 40 MiB and one of 64 KiB; the page times from the
// click on "Preview" to the frame that shows the text. The preview asks for
// its first 128 KiB only, so the two should take about as long.
// Usage (inside a private session, see run.sh): node preview_bench.mjs [runs]

import { Driver, startDevserver, storeSignedInToken } from "../../e2e/harness.mjs";
import { openRow, waitForSidebar } from "../../e2e/chat-journey.mjs";
import { sendFile } from "../../e2e/files-journey.mjs";

const runs = Number(process.argv[2] ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const TIME_PREVIEW = `
  const row = document.getElementById(arguments[0]);
  const button = [...row.querySelectorAll("button")].find((b) => b.textContent.trim() === "Preview");
  const start = performance.now();
  button.click();
  const ready = () => document.querySelector(".bv-peek-text")?.textContent.length > 0;
  const frame = () => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
  // A preview that never shows says what the viewer shows instead.
  const stuck = () => done("stuck: " + (document.querySelector(".bv-viewer")?.textContent ?? "no viewer"));
  const watch = () => (ready() ? frame() : performance.now() - start > 100000 ? stuck() : setTimeout(watch, 0));
  watch();`;

const CLOSE = `
  document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  const gone = () => (document.querySelector("[role=dialog]") ? setTimeout(gone, 10) : done(true));
  gone();`;

function textOf(bytes) {
  const line = "0123456789 the harbour log keeps every arrival and departure\n";
  return Buffer.from(line.repeat(Math.ceil(bytes / line.length)).slice(0, bytes));
}

async function main() {
  const devserver = await startDevserver(["--seed"]);
  await storeSignedInToken(devserver, "ana@velmo.test");
  const driver = await Driver.start();
  const session = await driver.session();
  const big = textOf(40 * 1024 * 1024);
  const small = textOf(64 * 1024);
  try {
    await waitForSidebar(session, 120000);
    await openRow(session, "c-general");
    // A busy machine may take longer than the driver's default half minute.
    await session.call("POST", "/timeouts", { script: 120000 });
    const ratios = [];
    for (let run = 0; run < runs; run++) {
      const times = {};
      for (const [label, bytes] of [["40 MiB", big], ["64 KiB", small]]) {
        const m = await sendFile(devserver, "u-ben", { name: `log-${run}-${label.replace(" ", "")}.txt`, bytes, contentType: "text/plain" });
        await session.waitFor("return !!document.getElementById(arguments[0])?.querySelector('.bv-file')", { args: [`msg-${m.id}`], timeout: 60000 });
        await session.waitFor(
          "return [...document.getElementById(arguments[0]).querySelectorAll('button')].some((b) => b.textContent.trim() === 'Preview')",
          { args: [`msg-${m.id}`] },
        );
        times[label] = await session.executeAsync(TIME_PREVIEW, [`msg-${m.id}`]);
        if (typeof times[label] !== "number") throw new Error(`${label}: ${times[label]}`);
        await session.executeAsync(CLOSE);
      }
      ratios.push(times["40 MiB"] / times["64 KiB"]);
      console.log(`run ${run + 1}: 40 MiB ${times["40 MiB"].toFixed(1)} ms, 64 KiB ${times["64 KiB"].toFixed(1)} ms`);
    }
    console.log(`text preview, 40 MiB against 64 KiB (median of ${runs}): ${median(ratios).toFixed(2)}×`);
  } finally {
    await session.close();
    driver.stop();
    devserver.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
