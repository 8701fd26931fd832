// Files attached in the composer go through the upload queue with visible
// progress: a 30 MiB file as presigned parts and a small picture as one
// stream, the picture cancelled while its finish waits for the service.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { after, before, test } from "node:test";

import { openConversation, startComposerPage, storedMessages, WS } from "./composer-page.mjs";

let page, session;

before(async () => {
  page = await startComposerPage();
  session = page.session;
});

after(async () => {
  await page?.stop();
});

const uploadRow = (name) =>
  session.execute(
    `const row = document.querySelector(".bv-cp-upload[data-upload='" + arguments[0] + "']");
     return row && { phase: row.dataset.phase, status: row.querySelector(".bv-cp-upload-status").textContent };`,
    [name],
  );

test("a large file goes as parts with its text, and a cancelled picture leaves no message", { timeout: 240000 }, async () => {
  const field = await openConversation(page);
  const chat = `/api/workspaces/${WS}/chat`;
  // The parts are read slowly; the picture's whole-file PUT is answered late.
  await page.devserver.control("/faults", { path: "/storage/*", method: "PUT", readBytesPerSecond: 4 * 1024 * 1024 });
  await page.devserver.control("/faults", { path: `${chat}/uploads/*`, method: "PUT", delayMs: 8000 });
  await page.devserver.control("/requests", undefined, "DELETE");

  await session.clickButton("Attach sample files");
  await session.waitFor(`return document.querySelectorAll(".bv-pending-file").length === 2;`, { timeout: 60000 });
  const sha256 = await session.execute(`return document.querySelector(".bv-cp-samples").dataset.sha256;`);
  await session.click(field);
  await session.type(field, "Figures attached");
  await session.click(await session.find("button[aria-label='Send']"));

  const sending = await session.waitFor(
    `const s = document.querySelector(".bv-cp-upload[data-upload='soundings.zip'] .bv-cp-upload-status");
     return s && /^Sending · \\d+(\\.\\d)? [KM]?B of 30\\.0 MB$/.test(s.textContent) && s.textContent;`,
    { timeout: 60000 },
  );
  assert.match(sending, /^Sending · /);
  // The picture's bytes are all sent; its finish now waits for the late answer.
  await session.waitFor(
    `const s = document.querySelector(".bv-cp-upload[data-upload='figure.png'] .bv-cp-upload-status");
     return s && /^Sending · (.+) of \\1$/.test(s.textContent);`,
    { timeout: 60000 },
  );
  await session.screenshot("uploads-progress.png");
  await session.click(await session.find(".bv-cp-upload[data-upload='figure.png'] button"));
  await session.waitFor(`return !document.querySelector(".bv-cp-upload[data-upload='figure.png']");`, { timeout: 20000 });
  assert.equal(await uploadRow("figure.png"), null, "the row left without an error");

  const message = await session.waitFor(
    `const row = [...document.querySelectorAll(".bv-cp-message")].find((r) => r.querySelector(".bv-cp-file")?.textContent.startsWith("soundings.zip"));
     return row && { text: row.querySelector(".bv-cp-body").textContent, file: row.querySelector(".bv-cp-file").textContent };`,
    { timeout: 120000 },
  );
  assert.equal(message.text, "Figures attached");
  assert.match(message.file, /^soundings\.zip · 30\.0 MB$/);
  await session.waitFor(`return !document.querySelector(".bv-uploads");`, { timeout: 20000 });
  await session.screenshot("uploads-done.png");

  // The stand-in logs the picture's PUT once its held answer is due.
  await new Promise((r) => setTimeout(r, 9000));
  const log = await page.devserver.control("/requests");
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
  const shown = await session.execute(`return [...document.querySelectorAll(".bv-cp-file")].map((f) => f.textContent);`);
  assert.equal(shown.filter((t) => t.startsWith("figure.png")).length, 0);
  assert.equal(shown.filter((t) => t.startsWith("soundings.zip")).length, 1);
});
