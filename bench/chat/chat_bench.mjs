// One program against a stand-in with a generated workspace (300
// conversations, 2,000 people). Each run goes back to the picker through
// "Switch workspace", empties the local cache (or keeps the snapshot) and
// picks the workspace; the page measures from the pick to the first frame
// presented with the sidebar's rows. Alternating with it, the sidebar's
// markup of that run is inserted as static HTML into the same page, under
// the same style sheet, and timed from insertion to its first frame.
// Usage (inside a private session, see run.sh): node chat_bench.mjs [runs]

import { Driver, startDevserver, storeSignedInToken, waitUntil } from "../../e2e/harness.mjs";
import { accountItem, waitForSidebar } from "../../e2e/chat-journey.mjs";
import { QUIET, WHEN_SHOWN } from "../frames.mjs";

const runs = Number(process.argv[2] ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// In the page: from the pick to the first frame with the sidebar's rows.
const TIME_PICK = `${WHEN_SHOWN}
  const row = document.querySelector("button.bv-ws-row");
  const start = performance.now();
  row.click();
  whenShown(() => document.querySelectorAll(".bv-sidebar .bv-row[data-conversation]").length >= 50, start);`;

const TIME_STATIC = `
  const html = arguments[0];
  const host = document.createElement("div");
  host.className = "hud hud-screen bv-app";
  host.style.cssText = "position:fixed;inset:0;z-index:9999";
  const start = performance.now();
  host.innerHTML = html;
  document.body.appendChild(host);
  requestAnimationFrame(() => requestAnimationFrame(() => { const t = performance.now() - start; host.remove(); done(t); }));`;

// Whether this page's cache holds a snapshot: a session left within a second
// of its last change has not stored one yet.
const HAS_SNAPSHOT = `
  const r = indexedDB.open("velmo-cache");
  r.onerror = r.onblocked = () => done(false);
  r.onsuccess = () => {
    const db = r.result;
    try {
      const keys = db.transaction("kv").objectStore("kv").getAllKeys();
      keys.onsuccess = () => { db.close(); done(keys.result.some((k) => String(k).endsWith(":snapshot"))); };
      keys.onerror = () => { db.close(); done(false); };
    } catch { db.close(); done(false); }
  };`;

const EMPTY_CACHE = `
  const r = indexedDB.deleteDatabase("velmo-cache");
  r.onsuccess = r.onerror = r.onblocked = () => done(true);`;

async function main() {
  const devserver = await startDevserver(["--seed"]);
  await devserver.control("/generate", { conversations: 300, people: 2000 });
  await storeSignedInToken(devserver, "ana@velmo.test");
  const driver = await Driver.start();
  const session = await driver.session();
  try {
    await waitForSidebar(session, 120000);
    for (const snapshot of [false, true]) {
      const ratios = [];
      for (let run = 0; run < runs; run++) {
        // A run "with the snapshot" must have one to start from.
        if (snapshot) await waitUntil(() => session.executeAsync(HAS_SNAPSHOT), { timeout: 30000, what: "the stored snapshot" });
        await accountItem(session, "Switch workspace");
        await session.waitFor("return !!document.querySelector('button.bv-ws-row')");
        if (!snapshot) await session.executeAsync(EMPTY_CACHE);
        await session.executeAsync(QUIET);
        const chat = await session.executeAsync(TIME_PICK);
        await waitForSidebar(session);
        const html = await session.execute("return document.querySelector('.bv-sidebar').outerHTML");
        await session.executeAsync(QUIET);
        const still = await session.executeAsync(TIME_STATIC, [html]);
        ratios.push(chat / still);
        console.log(`run ${run + 1}${snapshot ? " (snapshot)" : ""}: chat ${chat.toFixed(1)} ms, static ${still.toFixed(1)} ms`);
      }
      console.log(`${snapshot ? "with the snapshot" : "empty cache"}: median ratio ${median(ratios).toFixed(2)}`);
    }
  } finally {
    await session.close();
    driver.stop();
    devserver.stop();
  }
}

await main();
