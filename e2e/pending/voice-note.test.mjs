// A voice note recorded from the web view's stand-in microphone, sent and played.
import assert from "node:assert/strict";
import { test } from "node:test";

import { withConversation } from "../messages-journey.mjs";

const ctx = withConversation();

test("Record about two seconds, Done gives an m4a chip; sent, it plays inline for about two seconds", async () => {
  const { session, devserver } = ctx;
  await session.click(await session.find(".bv-conv button[aria-label='Attach']"));
  await session.click(await session.findXPath("//*[@role='menuitem'][contains(normalize-space(),'Record a voice note')]"));
  await session.waitFor("return document.querySelector('.bv-voice-time')?.textContent.startsWith('0:01')", { timeout: 20000 });
  await session.screenshot("voice-recording.png");
  await session.waitFor("return document.querySelector('.bv-voice-time')?.textContent.startsWith('0:02')");
  await session.click(await session.find(".bv-conv button[aria-label='Stop recording']"));
  const name = await session.waitFor("return document.querySelector('.bv-conv .bv-pending-name')?.textContent");
  assert.match(name, /^Voice note 0m0[23]s\.m4a$/);
  await session.click(await session.find(".bv-conv button[aria-label='Send']"));
  const duration = await session.waitFor(
    "const a = [...document.querySelectorAll('.bv-media-audio audio')].at(-1); return a && a.readyState >= 1 && Number.isFinite(a.duration) ? a.duration : null;",
    { timeout: 60000 },
  );
  assert.ok(duration > 1 && duration < 4, `duration ${duration}`);
  const id = await session.execute("return [...document.querySelectorAll('.bv-media-audio')].at(-1).closest('.bv-msg').id.slice(4)");
  const bytes = Buffer.from(await fetch(`${devserver.base}/api/workspaces/ws-harbour/chat/messages/${id}/file`, { headers: { Authorization: `Bearer ${ctx.token}` } }).then((r) => r.arrayBuffer()));
  assert.equal(bytes.subarray(4, 8).toString("latin1"), "ftyp", "the stand-in holds MP4 audio");
});
