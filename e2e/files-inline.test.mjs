// Files sent live: inline and as cards, the Files and links tab, the text and
// PDF previews (downloading and hostile files are in files-hostile).
import assert from "node:assert/strict";
import { test } from "node:test";

import { screenshotBothGrounds } from "./chat-journey.mjs";
import { settled } from "./dialog-steps.mjs";
import { PNG, logged, onePagePdf, sendFile } from "./files-journey.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation();
const TEXT = Array.from({ length: 400 }, (_, i) => `line ${i + 1} of the harbour log`).join("\n");
const sent = {};

const hasRow = (session, id) => session.waitFor("return !!document.getElementById(arguments[0])", { args: [`msg-${id}`], timeout: 30000 });
const preview = async (session, id) => {
  await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [`msg-${id}`]);
  await session.clickButton("Preview", 20000, `//div[@id='msg-${id}']`);
};
/** Points the session's scripts into a frame of the page they now look at. */
const intoFrame = (session, element) => session.call("POST", "/frame", { id: { "element-6066-11e4-a52e-4f735466cecf": element } });
const closeDialog = async (session) => {
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[role=dialog]')");
};

test("Ben's picture, PDF and text file arrive live: the picture inline, the others as cards", async () => {
  const { session, devserver } = ctx;
  sent.picture = await sendFile(devserver, "u-ben", { name: "buoy.png", bytes: PNG, contentType: "image/png", body: "The new buoy" });
  sent.pdf = await sendFile(devserver, "u-ben", { name: "minutes-q3.pdf", bytes: onePagePdf(), contentType: "application/pdf" });
  sent.text = await sendFile(devserver, "u-ben", { name: "harbour-log.txt", bytes: Buffer.from(TEXT), contentType: "text/plain" });
  await hasRow(session, sent.text.id);
  await session.waitFor(
    "const img = document.querySelector(`#msg-${arguments[0]} .bv-image img`); return !!img && img.complete && img.naturalWidth === 240;",
    { args: [sent.picture.id] },
  );
  for (const m of [sent.pdf, sent.text]) await session.waitFor("return !!document.querySelector(`#msg-${arguments[0]} .bv-file`)", { args: [m.id] });
  await session.screenshot("files-inline.png");
});

test("The Files and links tab shows them as tiles and the seeded docs link under Links", async () => {
  const { session } = ctx;
  await session.click(await session.findXPath("//button[@role='tab'][contains(normalize-space(),'Files and links')]"));
  await session.waitFor("return document.querySelectorAll('.bv-tile').length >= 4");
  const names = await session.execute("return [...document.querySelectorAll('.bv-tile-name')].map((n) => n.textContent)");
  for (const name of ["buoy.png", "minutes-q3.pdf", "harbour-log.txt"]) assert.ok(names.includes(name), name);
  await session.screenshot("files-tab.png");
  await session.click(await session.findXPath("//button[@role='radio'][contains(normalize-space(),'Links')]"));
  await session.waitFor("return [...document.querySelectorAll('.bv-linklist-item')].some((l) => l.textContent.includes('Release notes 0.5'))");
  await session.screenshot("links-tab.png");
  await session.click(await session.findXPath("//button[@role='tab'][contains(normalize-space(),'Messages')]"));
  await hasRow(session, sent.text.id);
});

test("The text preview reads the first 128 KiB, and the PDF fills the viewer", async () => {
  const { session, devserver } = ctx;
  await preview(session, sent.text.id);
  await session.waitFor("return document.querySelector('.bv-peek-text')?.textContent.startsWith('line 1 of the harbour log')");
  const ranges = (await logged(devserver, `/api/workspaces/ws-harbour/chat/messages/${sent.text.id}/file`)).map((e) => e.headers.range);
  assert.ok(ranges.includes("bytes=0-1048575") || ranges.includes("bytes=0-131071"), JSON.stringify(ranges));
  await session.screenshot("preview-text.png");
  await closeDialog(session);

  await preview(session, sent.pdf.id);
  await session.waitForDialog("dialog");
  // The frame fills the viewer's body (layout sizes, whatever the dialog's transform)...
  const fit = await session.waitFor(`const body = document.querySelector('.bv-viewer-body');
    const f = body?.querySelector('iframe.bv-viewer-frame');
    if (!f) return null;
    const w = f.offsetWidth, h = f.offsetHeight;
    return w >= body.clientWidth - 2 && h >= body.clientHeight - 2 && w > 600 && h > 300 && [w, h];`);
  // ...and the PDF's viewer fills the frame, with the page drawn in it.
  await intoFrame(session, await session.find(".bv-viewer iframe.bv-viewer-frame"));
  const viewer = await session.waitFor(`const v = document.querySelector('iframe');
    const r = v?.getBoundingClientRect();
    return !!r && r.left <= 1 && r.top <= 1 && r.width >= innerWidth - 1 && r.height >= innerHeight - 1 && [r.width, r.height];`);
  assert.ok(Math.abs(viewer[0] - fit[0]) <= 2 && Math.abs(viewer[1] - fit[1]) <= 2, JSON.stringify({ viewer, fit }));
  await intoFrame(session, await session.find("iframe"));
  await session.waitFor("return document.body?.textContent.includes('Page one')", { timeout: 60000 });
  await session.call("POST", "/frame", { id: null });
  await screenshotBothGrounds(session, "preview-pdf.png");
  // Keys now go to the frame the session looked into: close as a pointer does
  // (once nothing passing over the dialog, such as a toast coming in, covers it).
  await settled(async () => session.click(await session.find("[role=dialog] [data-slot=dialog-close]")));
  await session.waitFor("return !document.querySelector('[role=dialog]')");
});
