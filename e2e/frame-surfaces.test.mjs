// The frame look of the real program's remaining surfaces in both grounds:
// the sign-in screen, uploads running in the composer, a live thread in its
// pane, a call card beside a poll, a picture, a sound and a file card, and a
// person's profile. The program starts signed out and signs in from its form.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { CHAT, as, clickPastToasts, dismissToasts, enterWorkspace, openRow, signInFromForm, storedMessages, waitForMessage } from "./chat-journey.mjs";
import { settled } from "./dialog-steps.mjs";
import { PNG, onePagePdf, sendFile, toneWav } from "./files-journey.mjs";
import { frameShots } from "./frame-page.mjs";
import { Driver, installFakeBrowser, startDevserver } from "./harness.mjs";

const NONE = { light: [], dark: [] };
let devserver, browser, driver, session, dir;

before(async () => {
  browser = installFakeBrowser();
  devserver = await startDevserver(["--seed", "--ping-ms", "1000"]);
  driver = await Driver.start();
  session = await driver.session();
  dir = mkdtempSync(path.join(tmpdir(), "velmo-frame-"));
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// A pane's close button and the uploads' cancel buttons sit where toasts come.
const closePane = async (aside) => {
  await clickPastToasts(session, () => session.find(`${aside} .bv-pane-head button[aria-label=Close]`));
  await session.waitFor("return !document.querySelector(arguments[0])", { args: [aside] });
};
const centre = (id) => session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [id]);

test("the sign-in screen, then Ana signs in from its form", async () => {
  const form = "return !!document.querySelector('.bv-signin[data-phase=\"form\"]') && document.fonts.status === 'loaded'";
  await session.waitFor(form, { timeout: 60000 });
  assert.deepEqual(await frameShots(session, "signin", { ready: form }), NONE);

  await signInFromForm(session, browser, "ana@velmo.test");
  await enterWorkspace(session, "Harbour Crew");
  await openRow(session, "c-general");
});

test("a live thread in its pane, Ben replying", async () => {
  await as(devserver, "u-ben", "post", { channelId: "c-general", threadId: "m-thread", body: "Mock-up is on the board." });
  await session.waitFor("return document.querySelector('#msg-m-thread .bv-thread-link')?.textContent.includes('3 replies')", { timeout: 30000 });
  await centre("msg-m-thread");
  await dismissToasts(session);
  await settled(async () => session.click(await session.find("#msg-m-thread .bv-thread-link")));
  const replies = "return document.querySelector('.bv-thread .bv-replies-rule')?.textContent === '3 replies' && document.querySelector('.bv-thread').textContent.includes('Mock-up is on the board.')";
  await session.waitFor(replies, { timeout: 30000 });
  // The pointer rests on the pane, away from the rows' hover bars.
  await session.hover(await session.find(".bv-thread .bv-pane-head"));
  const typing = () => as(devserver, "u-ben", "typing", { channelId: "c-general", threadId: "m-thread" });
  assert.deepEqual(await frameShots(session, "thread-pane", { prepare: typing, ready: replies }), NONE);
  await closePane(".bv-thread");
});

test("a call card under the poll", async () => {
  // Dev takes back his link, so that the poll and the call fit one screen.
  await as(devserver, "u-dev", "delete", { messageId: "m-link" });
  await as(devserver, "u-ben", "velmo", { channelId: "c-general", userIds: ["u-ana"], title: "Lunch logistics" });
  await session.waitFor(
    "return [...document.querySelectorAll('.bv-main .bv-call-card')].some((c) => c.textContent.includes('Lunch logistics'))",
    { timeout: 30000 },
  );
  await dismissToasts(session);
  // Down to the newest, which marks the call seen, then up to the poll's
  // head: both cards whole between the tabs and the composer, once Ben's
  // typing line has left and moves nothing any more.
  const LIST = "document.querySelector('.bv-main .bv-messages')";
  const bottom = () => session.execute(`const list = ${LIST}; list.scrollTop = list.scrollHeight; return true;`);
  const shown = `document.getElementById('msg-m-poll').scrollIntoView({ block: 'start' });
    const call = [...document.querySelectorAll('.bv-main .bv-call-card')].at(-1)?.getBoundingClientRect();
    return !!document.querySelector('#msg-m-poll .bv-poll') && !!call && call.bottom <= ${LIST}.getBoundingClientRect().bottom
      && !document.querySelector('#msg-m-link') && !document.querySelector('.bv-typing-dots');`;
  assert.deepEqual(await frameShots(session, "call-poll", { prepare: bottom, ready: shown }), NONE);
});

test("uploads running in the composer, with a file still attached", async () => {
  // Bodies are read slowly and answered late, so every bar stays on screen.
  await devserver.control("/faults", { path: `${CHAT}/uploads/*`, method: "PUT", readBytesPerSecond: 64 * 1024, delayMs: 120000 });
  writeFileSync(path.join(dir, "soundings.zip"), Buffer.alloc(8 * 1024 * 1024, 7));
  writeFileSync(path.join(dir, "figure.png"), PNG);
  writeFileSync(path.join(dir, "tide-table.pdf"), onePagePdf());
  const chooser = ".bv-main .bv-composer input[type=file]";
  await session.type(await session.find(chooser), [path.join(dir, "soundings.zip"), path.join(dir, "figure.png")].join("\n"));
  await session.waitFor("return document.querySelectorAll('.bv-main .bv-pending-file').length === 2", { timeout: 60000 });
  await session.click(await session.find(".bv-main button[aria-label='Send']"));
  await session.waitFor("return document.querySelectorAll('.bv-main .bv-upload[data-phase=sending]').length === 2", { timeout: 60000 });
  await session.type(await session.find(chooser), path.join(dir, "tide-table.pdf"));
  const running = `const s = [...document.querySelectorAll('.bv-main .bv-upload-status')].map((e) => e.textContent);
    return document.querySelectorAll('.bv-main .bv-pending-file').length === 1 && s.length === 2
      && s.some((t) => /^Sending · \\S+ [KM]?B of 8\\.0 MB$/.test(t) && !t.startsWith('Sending · 0 B'));`;
  await session.waitFor(running, { timeout: 60000 });
  assert.deepEqual(await frameShots(session, "uploads", { ready: running }), NONE);

  for (const name of ["soundings.zip", "figure.png"]) await clickPastToasts(session, () => session.find(`.bv-main .bv-upload button[aria-label='Cancel ${name}']`));
  await session.click(await session.find(".bv-main .bv-pending-file button[aria-label=Remove]"));
  await session.waitFor("return !document.querySelector('.bv-main .bv-uploads, .bv-main .bv-pending-file')", { timeout: 30000 });
  await devserver.control("/faults", undefined, "DELETE");
  // Cancelled before they were whole: the service holds none of the three.
  const names = (await storedMessages(devserver, "c-general")).map((m) => m.file?.name).filter(Boolean);
  assert.ok(names.includes("harbour.png"), names.join(", "));
  assert.deepEqual(names.filter((n) => ["soundings.zip", "figure.png", "tide-table.pdf"].includes(n)), []);
});

test("a picture, a sound and a file card in the conversation", async () => {
  const picture = await sendFile(devserver, "u-ben", { name: "buoy.png", bytes: PNG, contentType: "image/png", body: "The new buoy" });
  const sound = await sendFile(devserver, "u-ben", { name: "foghorn.wav", bytes: toneWav(), contentType: "audio/wav", body: "The foghorn, for the record" });
  const card = await sendFile(devserver, "u-ben", { name: "minutes-q3.pdf", bytes: onePagePdf(), contentType: "application/pdf" });
  await waitForMessage(session, "The foghorn, for the record");
  await session.waitFor("return !!document.getElementById(arguments[0])", { args: [`msg-${card.id}`], timeout: 30000 });
  await dismissToasts(session);
  const [first, played, filed] = [picture, sound, card].map((m) => JSON.stringify(`#msg-${m.id}`));
  const shown = `document.querySelector(${first}).scrollIntoView({ block: 'start' });
    const img = document.querySelector(${first} + ' .bv-image img');
    const audio = document.querySelector(${played} + ' .bv-media-audio audio');
    return !!img && img.complete && img.naturalWidth > 0 && !!audio && audio.readyState >= 1
      && !!document.querySelector(${filed} + ' .bv-file');`;
  await session.waitFor(shown, { timeout: 30000 });
  assert.deepEqual(await frameShots(session, "media", { ready: shown }), NONE);
});

test("Ben's profile in the side pane", async () => {
  await as(devserver, "u-ben", "presence", { online: true });
  const until = new Date(Date.now() + 3 * 3_600_000).toISOString();
  await as(devserver, "u-ben", "status", { custom: { emoji: "⛵", text: "Out on the water", until } });
  await centre("msg-m-poll");
  await dismissToasts(session);
  await settled(async () => session.click(await session.find("#msg-m-poll button.bv-msg-face")));
  const pane = `const p = document.querySelector('aside.bv-profile[aria-label="Ben Okafor\\'s profile"]');
    return !!p && p.textContent.includes('Out on the water') && p.querySelector('.bv-profile-presence')?.textContent === 'Active';`;
  await session.waitFor(pane, { timeout: 30000 });
  await session.hover(await session.find("aside.bv-profile .bv-pane-head"));
  assert.deepEqual(await frameShots(session, "profile", { ready: pane }), NONE);
  await closePane("aside.bv-profile");
});
