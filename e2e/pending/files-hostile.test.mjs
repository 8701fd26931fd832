// Waits in pending: under WebDriver the viewer's Download gave no toast at all,
// and a PDF frame that keeps the focus leaves the dialog open for the next step.
// Hostile files sent as HTML and SVG must never run, inline or in the viewer.
import assert from "node:assert/strict";
import { test } from "node:test";

import { HOSTILE_HTML, HOSTILE_SVG, logged, onePagePdf, sendFile } from "../files-journey.mjs";
import { withConversation } from "../messages-journey.mjs";

const ctx = withConversation();
const hasRow = (session, id) => session.waitFor("return !!document.getElementById(arguments[0])", { args: [`msg-${id}`], timeout: 30000 });
const preview = async (session, id) => {
  await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [`msg-${id}`]);
  await session.clickButton("Preview", 20000, `//div[@id='msg-${id}']`);
};
const closeDialog = async (session) => {
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[role=dialog]')");
};

test("Download from the viewer ends in Saved to Downloads", async () => {
  const { session, devserver } = ctx;
  const pdf = await sendFile(devserver, "u-ben", { name: "minutes-q3.pdf", bytes: onePagePdf(), contentType: "application/pdf" });
  await hasRow(session, pdf.id);
  await preview(session, pdf.id);
  await session.clickButton("Download", 20000, "//div[contains(@class,'bv-viewer')]");
  const outcome = await session.waitFor(
    "return [...document.querySelectorAll('.bv-toast')].map((t) => t.textContent).find((t) => /Saved to Downloads|could not|failed/i.test(t))",
    { timeout: 60000 },
  );
  assert.match(outcome, /Saved to Downloads/);
  await closeDialog(session);
});

test("Files stored as HTML or SVG never run, inline or in the viewer, and the app stays", async () => {
  const { session, devserver } = ctx;
  const page = await sendFile(devserver, "u-ben", { name: "minutes.pdf", bytes: HOSTILE_HTML, contentType: "text/html" });
  const chart = await sendFile(devserver, "u-ben", { name: "chart.png", bytes: HOSTILE_SVG, contentType: "image/svg+xml" });
  await hasRow(session, chart.id);
  await session.waitFor("return !!document.querySelector(`#msg-${arguments[0]} .bv-file`)", { args: [chart.id] });
  await preview(session, page.id);
  await session.waitFor("return document.querySelector('.bv-viewer')?.textContent.includes('No preview for a pdf')");
  await session.screenshot("preview-hostile.png");
  await closeDialog(session);
  await preview(session, chart.id);
  await new Promise((r) => setTimeout(r, 1500));
  await closeDialog(session);
  assert.deepEqual(await logged(devserver, "/api/hostile-ran"), []);
  assert.match(await session.url(), /^app:\/\/localhost\//);
});
