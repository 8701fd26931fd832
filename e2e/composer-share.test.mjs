// Sharing a file already shared: a failed share keeps the note and the chip;
// the next send shares it once, with the note.
import assert from "node:assert/strict";
import { test } from "node:test";

import { requests } from "./chat-journey.mjs";
import { sawToast, withConversation } from "./messages-journey.mjs";

const ctx = withConversation({ channelId: "c-general" });
const SHARE = "/api/workspaces/ws-harbour/chat/channels/c-general/messages/share";

test("A scripted 500 on the share keeps note and chip; without it the file goes once, with the note", async () => {
  const { session, devserver } = ctx;
  await devserver.control("/faults", { path: SHARE, method: "POST", times: 1, status: 500, body: { message: "The share broke.", error: "BROKEN" } });
  const field = await session.find(".bv-conv .bv-composer-input");
  await session.click(field);
  await session.type(field, "the brief again");
  await session.click(await session.find(".bv-conv button[aria-label='Attach']"));
  await session.click(await session.findXPath("//*[@role='menuitem'][contains(normalize-space(),'Add an existing file')]"));
  await session.waitForDialog("dialog");
  await session.waitFor("return [...document.querySelectorAll('.bv-attach-item')].some((i) => i.textContent.includes('harbour-brief.pdf'))");
  await session.click(await session.findXPath("//button[contains(@class,'bv-attach-item')][contains(normalize-space(),'harbour-brief.pdf')]"));
  await session.clickButton("Insert", 20000, "//div[@role='dialog']");
  await session.waitFor("return !!document.querySelector('.bv-conv .bv-pending-file[data-existing]')");
  await session.click(await session.find(".bv-conv button[aria-label='Send']"));
  await sawToast(session, "harbour-brief.pdf: The share broke.");
  await session.waitFor("return document.querySelector('.bv-conv .bv-composer-input')?.textContent === 'the brief again'");
  assert.ok(await session.execute("return !!document.querySelector('.bv-conv .bv-pending-file[data-existing]')"));
  await session.screenshot("share-failed.png");

  await session.click(await session.find(".bv-conv button[aria-label='Send']"));
  await session.waitFor("return !document.querySelector('.bv-conv .bv-pending-file')");
  await session.waitFor("return document.querySelector('.bv-conv .bv-composer-input')?.textContent === ''");
  const shares = (await requests(devserver, SHARE)).filter((e) => e.method === "POST");
  assert.deepEqual(shares.map((e) => e.status), [500, 200]);
  await session.waitFor("return [...document.querySelectorAll('.bv-msg')].some((m) => m.textContent.includes('the brief again') && m.textContent.includes('harbour-brief.pdf'))");
});
