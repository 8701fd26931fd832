// The message list in the real program against a seeded stand-in whose
// #general holds 10,000 generated messages and #design 200.
// (a) Switching to #design with 120 rows loaded, from the click to the first
//     frame presented at the bottom, alternating with the same rows' markup
//     inserted as static HTML under the same style sheet.
// (b) Scrolling #general from the bottom to its start in fixed steps, one per
//     frame (older pages load through the stand-in on the way), then back
//     down with everything loaded: frame times p50 and p95, against all the
//     loaded rows as static HTML scrolled the same way, over the view of a
//     short conversation (the list's own rows are not left under it). The
//     list renders only a window of its rows: their markup is gathered on an
//     untimed climb after the timed scrolls.
// (c) The web process's resident memory with the 10,000 rows loaded, against
//     a fresh program window holding the same rows as static HTML.
// Usage (inside a private session, see run.sh): node messages_bench.mjs [runs] [minutes] [switch]
// With "switch" only (a) runs: #general is filled with a short history, not 10,000 rows.
// Each scroll up of the list stops after `minutes` (default 10), each scroll down after half that.
// The static copy of every loaded row scrolls for two minutes each way at most:
// its frames cost the same all the way, and a whole scroll of it takes longer
// than the list's own run.

import { readFile } from "node:fs/promises";

import { openChat, openRow, startChat } from "../../e2e/chat-journey.mjs";
import { QUIET, WHEN_SHOWN } from "../frames.mjs";
import { descendants } from "../processes.mjs";

const runs = Number(process.argv[2] ?? 5);
const climbMs = Number(process.argv[3] ?? 10) * 60 * 1000;
const switchOnly = process.argv[4] === "switch";
const STEP_PX = 240;
const STATIC_MS = 2 * 60 * 1000;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];

// A copy of the list's markup, fixed over the page, in the page's own sheet.
const STATIC_HOST = `
  const host = document.createElement("div");
  host.className = "bv-app";
  host.style.cssText = "position:fixed;inset:0;z-index:9999;display:flex;flex-direction:column;background:var(--background, #fff)";`;

// From the row click to the first frame with the list's rows at the bottom.
const TIME_SWITCH = `${WHEN_SHOWN}
  const row = document.querySelector('.bv-sidebar .bv-row[data-conversation="' + arguments[0] + '"] .bv-row-main');
  const start = performance.now();
  row.click();
  whenShown(() => {
    const main = document.querySelector(".bv-main");
    const box = main?.dataset.conversation === arguments[0] && main.querySelector(".bv-messages");
    return box && box.querySelectorAll(".bv-msg").length >= arguments[1] && box.scrollHeight - box.scrollTop - box.clientHeight < 2;
  }, start);`;

const TIME_STATIC = `${STATIC_HOST}
  const start = performance.now();
  host.innerHTML = arguments[0];
  document.body.appendChild(host);
  const box = host.querySelector(".bv-messages");
  box.scrollTop = box.scrollHeight;
  requestAnimationFrame(() => requestAnimationFrame(() => { const t = performance.now() - start; host.remove(); done(t); }));`;

// Scrolls the box by STEP_PX a frame towards dir until finished() or a minute
// has passed (the driver's calls must end); answers the frame times and whether it finished.
const SCROLL = `
  const frames = [];
  const stop = performance.now() + 60000;
  let last = performance.now();
  const tick = (now) => {
    frames.push(now - last);
    last = now;
    if (finished()) return done({ frames: frames.slice(1), finished: true });
    if (now > stop) return done({ frames: frames.slice(1), finished: false });
    box.scrollTop += dir * ${STEP_PX};
    requestAnimationFrame(tick);
  };
  requestAnimationFrame((now) => { last = now; requestAnimationFrame(tick); });`;

const SCROLL_LIST_UP = `
  const box = document.querySelector(".bv-main .bv-messages"), dir = -1;
  const finished = () => !!box.querySelector(".bv-intro") && box.scrollTop === 0;
  ${SCROLL}`;
const SCROLL_LIST_DOWN = `
  const box = document.querySelector(".bv-main .bv-messages"), dir = 1;
  const finished = () => box.scrollHeight - box.scrollTop - box.clientHeight < 1;
  ${SCROLL}`;

/** Runs a scroll script a minute at a time until it finishes or limitMs passed. */
async function scrollAll(session, script, limitMs) {
  const frames = [];
  for (const end = Date.now() + limitMs; ; ) {
    const part = await session.executeAsync(script);
    frames.push(...part.frames);
    if (part.finished || Date.now() > end) return { frames, finished: part.finished };
  }
}
// The static copy goes in once, at the end the scroll starts from; it is then
// scrolled a minute at a time, as the list is (a long scroll outlives one driver call).
const SHOW_STATIC = `${STATIC_HOST}
  window.__staticHost?.remove();
  host.innerHTML = arguments[0];
  document.body.appendChild(host);
  window.__staticHost = host;
  const box = host.querySelector(".bv-messages");
  box.scrollTop = arguments[1] > 0 ? 0 : box.scrollHeight;
  requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`;
const SCROLL_STATIC_UP = `
  const box = window.__staticHost.querySelector(".bv-messages"), dir = -1;
  const finished = () => box.scrollTop === 0;
  ${SCROLL}`;
const SCROLL_STATIC_DOWN = `
  const box = window.__staticHost.querySelector(".bv-messages"), dir = 1;
  const finished = () => box.scrollHeight - box.scrollTop - box.clientHeight < 1;
  ${SCROLL}`;

// Climbs to the start a minute at a time, keeping the markup of every row the
// list renders on the way with its day's separator. Rows come in only above
// what was rendered, so each frame's new rows are one batch that goes before
// the batches already taken.
const GATHER = `
  const box = document.querySelector(".bv-main .bv-messages");
  const seen = (window.__gathered ??= { ids: new Set(), batches: [] });
  const stop = performance.now() + 60000;
  const take = () => {
    const batch = [];
    for (const row of box.querySelectorAll(".bv-msg")) {
      if (seen.ids.has(row.id)) continue;
      seen.ids.add(row.id);
      batch.push([row.closest(".bv-day-group")?.querySelector(".bv-day")?.outerHTML ?? "", row.outerHTML]);
    }
    if (batch.length) seen.batches.push(batch);
  };
  const tick = () => {
    take();
    const top = !!box.querySelector(".bv-intro") && box.scrollTop === 0;
    if (top || performance.now() > stop) return done({ finished: top, frames: [] });
    box.scrollTop = 0;
    requestAnimationFrame(tick);
  };
  tick();`;
// The view's frame as it stands, its list holding every gathered row in day sections.
const GATHERED_HTML = `
  const rows = window.__gathered.batches.reverse().flat();
  window.__gathered = null;
  const frame = document.querySelector(".bv-main .bv-messages-frame").cloneNode(true);
  frame.querySelector(".bv-msg-list").innerHTML = "<!--rows-->";
  const parts = [];
  let day = null;
  for (const [head, row] of rows) {
    if (head !== day) {
      if (day !== null) parts.push("</section>");
      parts.push('<section class="bv-day-group">' + head);
      day = head;
    }
    parts.push(row);
  }
  if (day !== null) parts.push("</section>");
  return { html: frame.outerHTML.replace("<!--rows-->", parts.join("")), rows: rows.length };`;

/** Scrolls the static copy of `html` the whole way towards dir (-1 up, 1 down). */
async function scrollStatic(session, html, dir, limitMs) {
  await session.executeAsync(SHOW_STATIC, [html, dir]);
  const result = await scrollAll(session, dir < 0 ? SCROLL_STATIC_UP : SCROLL_STATIC_DOWN, limitMs);
  await session.execute("window.__staticHost?.remove(); window.__staticHost = null; return true;");
  return result;
}

async function webProcessKiB(driver) {
  const web = (await descendants(driver.proc.pid)).filter((p) => p.name.startsWith("WebKitWebProces"));
  let most = 0;
  for (const { pid } of web) {
    const status = await readFile(`/proc/${pid}/status`, "utf8").catch(() => "");
    most = Math.max(most, Number(status.match(/^VmRSS:\s+(\d+)/m)?.[1] ?? 0));
  }
  return most;
}

const frameFigures = (xs) => `p50 ${pct(xs, 0.5).toFixed(1)} ms, p95 ${pct(xs, 0.95).toFixed(1)} ms (${xs.length} frames)`;

async function main() {
  const { devserver, driver } = await startChat({
    before: async (d) => {
      if (!switchOnly) await d.control("/fill", { channelId: "c-general", count: 10000 });
      await d.control("/fill", { channelId: "c-design", count: 200 });
    },
  });
  let session = await openChat(driver, [], 120000);
  await session.call("POST", "/timeouts", { script: 280 * 1000 });
  try {
    // (a) #design with 120 rows loaded, then away and back.
    await openRow(session, "c-design");
    await session.waitFor("return document.querySelectorAll('.bv-main .bv-msg').length > 0", { timeout: 60000 });
    for (let i = 0; i < 20; i++) {
      const n = await session.execute("const b = document.querySelector('.bv-main .bv-messages'); b.scrollTop = 0; return b.querySelectorAll('.bv-msg').length;");
      if (n >= 120) break;
      await new Promise((r) => setTimeout(r, 500));
    }
    const ratios = [];
    for (let run = 0; run < runs; run++) {
      await openRow(session, "c-launch");
      const rows = 120;
      await session.executeAsync(QUIET);
      const view = await session.executeAsync(TIME_SWITCH, ["c-design", rows]);
      const html = await session.execute("return document.querySelector('.bv-main .bv-messages-frame').outerHTML");
      await session.executeAsync(QUIET);
      const still = await session.executeAsync(TIME_STATIC, [html]);
      ratios.push(view / still);
      console.log(`switch run ${run + 1}: view ${view.toFixed(1)} ms, static ${still.toFixed(1)} ms`);
    }
    console.log(`(a) switching to 120 rows: median ratio ${median(ratios).toFixed(2)}`);
    if (switchOnly) return;

    // (b) the 10,000 messages of #general, up with pages loading, then down.
    await openRow(session, "c-general");
    await session.waitFor("return document.querySelectorAll('.bv-main .bv-msg').length > 0", { timeout: 60000 });
    const climb = await scrollAll(session, SCROLL_LIST_UP, climbMs);
    const up = climb.frames;
    const chatKiB = await webProcessKiB(driver);
    const down = (await scrollAll(session, SCROLL_LIST_DOWN, climbMs / 2)).frames;
    const rendered = await session.execute("return document.querySelectorAll('.bv-main .bv-msg').length");
    await scrollAll(session, GATHER, climbMs);
    const { html, rows: loaded } = await session.execute(GATHERED_HTML);
    console.log(`(b) up through ${loaded} rows${climb.finished ? " to the start" : ` (stopped after ${climbMs / 60000} minutes)`}: ${frameFigures(up)}; down: ${frameFigures(down)}; ${rendered} rows rendered at the bottom`);
    // The static copy scrolls over a short conversation, as the list scrolled over nothing but itself.
    await openRow(session, "c-design");
    await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === 'c-design' && !document.querySelector('#msg-' + arguments[0])", {
      timeout: 60000,
      args: [html.match(/id="msg-([^"]+)"/)?.[1] ?? ""],
    });
    const staticClimb = await scrollStatic(session, html, -1, STATIC_MS);
    const staticUp = staticClimb.frames;
    const staticDrop = await scrollStatic(session, html, 1, STATIC_MS);
    const staticDown = staticDrop.frames;
    const stopped = (part) => (part.finished ? "" : ` (stopped after ${STATIC_MS / 60000} minutes)`);
    console.log(`    static up: ${frameFigures(staticUp)}${stopped(staticClimb)}; down: ${frameFigures(staticDown)}${stopped(staticDrop)}`);
    console.log(
      `    ratios p50/p95 up ${(pct(up, 0.5) / pct(staticUp, 0.5)).toFixed(2)}/${(pct(up, 0.95) / pct(staticUp, 0.95)).toFixed(2)}, ` +
        `down ${(pct(down, 0.5) / pct(staticDown, 0.5)).toFixed(2)}/${(pct(down, 0.95) / pct(staticDown, 0.95)).toFixed(2)}`,
    );

    // (c) memory: this window with everything loaded, against a fresh one holding the static rows.
    await session.close();
    session = await openChat(driver, [], 120000);
    await session.call("POST", "/timeouts", { script: 280 * 1000 });
    await session.execute(`${STATIC_HOST} host.innerHTML = arguments[0]; document.body.appendChild(host); return true;`, [html]);
    await session.executeAsync("requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 2000)));");
    const staticKiB = await webProcessKiB(driver);
    console.log(`(c) web process: ${chatKiB} KiB with ${loaded} rows loaded, ${staticKiB} KiB static; ratio ${(chatKiB / staticKiB).toFixed(2)}`);
  } finally {
    await session.close();
    driver.stop();
    devserver.stop();
  }
}

await main();
