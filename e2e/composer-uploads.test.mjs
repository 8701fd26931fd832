// Files attached in the composer of the real conversation view go through
// the upload queue with visible progress: a 30 MiB file as presigned parts
// and a small picture as one stream, the picture cancelled while its finish
// waits for the service.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { openConversation, startComposerChat, storedMessages, WS } from "./composer-page.mjs";

let page, session, dir;

// A 2×2 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMAAAA0MAQGwGRTOAAAAAElFTkSuQmCC",
  "base64",
);

before(async () => {
  page = await startComposerChat();
  session = page.session;
  dir = mkdtempSync(path.join(tmpdir(), "velmo-uploads-"));
});

after(async () => {
  await page?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

/** The upload row of a file: "<name> <size>" starts its name line. */
const ROW = `const row = [...document.querySelectorAll(".bv-main .bv-upload")]
  .find((r) => r.querySelector(".bv-upload-name")?.textContent.startsWith(arguments[0] + " "));`;

const uploadRow = (name) =>
  session.execute(`${ROW} return row ? { phase: row.dataset.phase, status: row.querySelector(".bv-upload-status").textContent } : null;`, [name]);

const uploadStatus = (name, pattern) =>
  session.waitFor(`${ROW} const s = row?.querySelector(".bv-upload-status")?.textContent;
    return !!s && new RegExp(arguments[1]).test(s) && s;`, { args: [name, pattern], timeout: 60000 });

test("a large file goes as parts with its text, and a cancelled picture leaves no message", { timeout: 240000 }, async () => {
  const field = await openConversation(page);
  const chat = `/api/workspaces/${WS}/chat`;
  // The parts are read slowly; the picture's whole-file PUT is answered late.
  await page.devserver.control("/faults", { path: "/storage/*", method: "PUT", readBytesPerSecond: 4 * 1024 * 1024 });
  // Held a minute, so that a busy machine, which may take half of it to press
  // Cancel after the picture's bytes have gone, still finds it running.
  await page.devserver.control("/faults", { path: `${chat}/uploads/*`, method: "PUT", delayMs: 60000 });
  await page.devserver.control("/requests", undefined, "DELETE");

  // Picked through the composer's file chooser.
  const big = randomBytes(30 * 1024 * 1024);
  const sha256 = createHash("sha256").update(big).digest("hex");
  writeFileSync(path.join(dir, "soundings.zip"), big);
  writeFileSync(path.join(dir, "figure.png"), PNG);
  const chooser = await session.find(".bv-main .bv-composer input[type=file]");
  await session.type(chooser, [path.join(dir, "soundings.zip"), path.join(dir, "figure.png")].join("\n"));
  await session.waitFor(`return document.querySelectorAll(".bv-main .bv-pending-file").length === 2;`, { timeout: 60000 });
  await session.click(field);
  await session.type(field, "Figures attached");
  await session.click(await session.find(".bv-main button[aria-label='Send']"));

  const sending = await uploadStatus("soundings.zip", "^Sending · \\d+(\\.\\d)? [KM]?B of 30\\.0 MB$");
  assert.match(sending, /^Sending · /);
  // The picture's bytes are all sent; its finish now waits for the late answer.
  await uploadStatus("figure.png", "^Sending · (.+) of \\1$");
  await session.screenshot("uploads-progress.png");
  // A press that nothing came of on a starved page is pressed again, as a
  // person would (the row may leave just before it).
  const cancel = async () => session.click(await session.find(".bv-main .bv-upload button[aria-label='Cancel figure.png']"));
  for (let press = 1; ; press++) {
    await cancel().catch((e) => {
      if (press === 1 || !/no such element|stale element/.test(e.message)) throw e;
    });
    const gone = await session.waitFor(`${ROW} return !row;`, { args: ["figure.png"], timeout: 5000 }).then(
      () => true,
      () => false,
    );
    if (gone) break;
    if (press === 4) assert.fail(`the row stayed as ${JSON.stringify(await uploadRow("figure.png"))}`);
  }
  assert.equal(await uploadRow("figure.png"), null, "the row left without an error");

  const message = await session.waitFor(
    `const row = [...document.querySelectorAll(".bv-main .bv-msg")].find((r) => r.querySelector(".bv-file-name")?.textContent === "soundings.zip");
     return row && !row.dataset.pending && { text: row.querySelector(".bv-msg-body").textContent };`,
    { timeout: 120000 },
  );
  assert.equal(message.text, "Figures attached");
  await session.waitFor(`return !document.querySelector(".bv-main .bv-uploads");`, { timeout: 20000 });
  await session.screenshot("uploads-done.png");

  // The stand-in logs the picture's PUT once its held answer is due, and the
  // client deletes the pending upload after that: wait for both.
  let log;
  for (const end = Date.now() + 120000; ; ) {
    log = await page.devserver.control("/requests");
    const put = log.some((r) => r.method === "PUT" && r.path.startsWith(`${chat}/uploads/`));
    const gone = log.some((r) => r.method === "DELETE" && r.path.startsWith(`${chat}/uploads/`));
    if ((put && gone) || Date.now() > end) break;
    await new Promise((r) => setTimeout(r, 500));
  }
  const parts = log.filter((r) => r.method === "PUT" && r.path.startsWith("/storage/"));
  assert.equal(parts.length, 4, JSON.stringify(parts.map((r) => r.path)));
  assert.ok(parts.every((r) => r.listener === "https"));
  const streamed = log.filter((r) => r.method === "PUT" && r.path.startsWith(`${chat}/uploads/`));
  const deleted = log.filter((r) => r.method === "DELETE" && r.path.startsWith(`${chat}/uploads/`));
  const completes = log.filter((r) => r.method === "POST" && r.path.endsWith("/uploads/complete"));
  assert.equal(streamed.length, 1, "the picture's PUT");
  assert.deepEqual(deleted.map((r) => r.path), [streamed[0].path], "its pending upload is deleted");
  assert.equal(completes.length, 1, "one complete in all");

  // Nothing of the picture ever arrives; the large file's bytes are the ones sent.
  const stored = await storedMessages(page);
  const ours = stored.filter((m) => m.file && m.senderId === "u-ana");
  assert.deepEqual(ours.map((m) => m.file.name), ["soundings.zip"]);
  const file = ours[0].file;
  const bytes = await fetch(`${page.devserver.base}${chat}/messages/${ours[0].id}/file`, {
    headers: { Authorization: `Bearer ${page.token}` },
  }).then((r) => r.arrayBuffer());
  assert.equal(bytes.byteLength, file.size);
  assert.equal(createHash("sha256").update(Buffer.from(bytes)).digest("hex"), sha256);
  const shown = await session.execute(`return [...document.querySelectorAll(".bv-main .bv-msg .bv-file-name")].map((f) => f.textContent);`);
  assert.equal(shown.filter((t) => t.startsWith("figure.png")).length, 0);
  assert.equal(shown.filter((t) => t.startsWith("soundings.zip")).length, 1);
});
