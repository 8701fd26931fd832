// Downloading from the viewer, and files stored as HTML or SVG, which must
// never run, inline or in the viewer; last, a download the session's end
// cuts short.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import { CHAT } from "./chat-journey.mjs";
import { HOSTILE_HTML, HOSTILE_SVG, logged, onePagePdf, sendFile } from "./files-journey.mjs";
import { eventually } from "./harness.mjs";
import { withConversation } from "./messages-journey.mjs";

// A user's home has a Downloads folder; the session's fresh one has none,
// and saving there would end in "No Downloads folder.".
const DOWNLOADS = path.join(os.homedir(), "Downloads");
mkdirSync(DOWNLOADS, { recursive: true });

const ctx = withConversation();
const VIEWER = "//div[contains(@class,'bv-viewer')]";
const hasRow = (session, id) => session.waitFor("return !!document.getElementById(arguments[0])", { args: [`msg-${id}`], timeout: 30000 });
const preview = async (session, id) => {
  await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [`msg-${id}`]);
  await session.openDialogWith(() => session.clickButton("Preview", 20000, `//div[@id='msg-${id}']`));
};
// The close button, as a user would: a framed PDF keeps the keyboard to itself.
const closeViewer = async (session) => {
  await session.clickButton("Close", 20000, VIEWER);
  await session.waitFor("return !document.querySelector('[role=dialog]')");
};
// The toast a download ends in: "Saved to Downloads", or any failure (the
// update's own "ready" toast may show beside it).
const OUTCOME = `return [...document.querySelectorAll('[data-sonner-toast].bv-toast')]
  .filter((t) => t.dataset.type === 'error' || (t.dataset.type === 'success' && t.textContent.includes('Saved to Downloads')))
  .map((t) => t.textContent.trim()).at(-1)`;

test("Download from the viewer ends in Saved to Downloads with the stand-in's bytes", async () => {
  const { session, devserver } = ctx;
  const bytes = onePagePdf();
  const pdf = await sendFile(devserver, "u-ben", { name: "minutes-q3.pdf", bytes, contentType: "application/pdf" });
  await hasRow(session, pdf.id);
  await preview(session, pdf.id);
  await session.waitFor("return !!document.querySelector('.bv-viewer iframe.bv-viewer-frame')");
  await session.clickButton("Download", 20000, VIEWER);
  const outcome = await session.waitFor(OUTCOME, { timeout: 60000 });
  assert.match(outcome, /Saved to Downloads/);
  assert.deepEqual(readFileSync(path.join(DOWNLOADS, "minutes-q3.pdf")), bytes);
  await closeViewer(session);
});

test("Files stored as HTML or SVG never run, inline or in the viewer, and the app stays", async () => {
  const { session, devserver } = ctx;
  const page = await sendFile(devserver, "u-ben", { name: "minutes.pdf", bytes: HOSTILE_HTML, contentType: "text/html" });
  const chart = await sendFile(devserver, "u-ben", { name: "chart.png", bytes: HOSTILE_SVG, contentType: "image/svg+xml" });
  await hasRow(session, chart.id);
  // Answered as plain bytes, the drawing does not load inline and shows as a card.
  await session.waitFor("return !!document.querySelector(`#msg-${arguments[0]} .bv-file`)", { args: [chart.id] });
  await preview(session, page.id);
  await session.waitFor("return document.querySelector('.bv-viewer')?.textContent.includes('No preview for a pdf')");
  assert.equal(await session.execute("return document.querySelectorAll('.bv-viewer iframe').length"), 0);
  await session.screenshot("preview-hostile.png");
  await closeViewer(session);
  await preview(session, chart.id);
  // The viewer's picture fails to load, as a broken picture does.
  await session.waitFor("const img = document.querySelector('.bv-viewer img.bv-viewer-picture'); return !!img && img.complete && img.naturalWidth === 0;");
  await closeViewer(session);
  assert.deepEqual(await logged(devserver, "/api/hostile-ran"), []);
  assert.match(await session.url(), /^app:\/\/localhost\//);
});

// The program's process: the one brask-velmo of this session, whose
// processes share its network namespace (other sessions run beside it).
const programPid = () => {
  const session = readlinkSync("/proc/self/ns/net");
  return readdirSync("/proc")
    .filter((pid) => /^\d+$/.test(pid))
    .find((pid) => {
      try {
        return readlinkSync(`/proc/${pid}/ns/net`) === session && readFileSync(`/proc/${pid}/comm`, "utf8").trim() === "brask-velmo";
      } catch {
        return false;
      }
    });
};

// Last, for it ends the program: a desktop session that ends (SIGTERM at
// logout) quits as "Quit Velmo" does, so the download in flight stops and
// its part file goes with it.
test("The session's end stops a download in flight and leaves no part file behind", async () => {
  const { session, devserver } = ctx;
  const file = await sendFile(devserver, "u-ben", { name: "harbour-log.bin", bytes: Buffer.alloc(1 << 20, 7) });
  await devserver.control("/faults", { path: `${CHAT}/messages/${file.id}/file`, bytesPerSecond: 16384 });
  await hasRow(session, file.id);
  await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [`msg-${file.id}`]);
  await session.clickButton("Download", 20000, `//div[@id='msg-${file.id}']`);
  const part = path.join(DOWNLOADS, "harbour-log.bin.braskvelmo-part");
  assert.equal(await eventually(() => existsSync(part), true, 30000), true, "the download never started");
  const pid = programPid();
  assert.ok(pid, "no program in this session");
  process.kill(Number(pid), "SIGTERM");
  // Gone, or ended and waiting for its parent (the driver) to reap it.
  const running = () => {
    try {
      return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1][0] !== "Z";
    } catch {
      return false;
    }
  };
  assert.equal(await eventually(running, false, 30000), false, "the program did not end");
  assert.deepEqual(readdirSync(DOWNLOADS).filter((name) => name.startsWith("harbour-log")), []);
});
