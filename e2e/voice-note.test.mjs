// A voice note recorded from the web view's stand-in microphone, sent and played.
import assert from "node:assert/strict";
import { test } from "node:test";

import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation();

// The seconds the bar shows ("0:07 / 3:00" → 7); a busy machine may skip a
// second between two looks, so journeys wait for "at least", never for one text.
const SHOWN_SECONDS = `const m = /^(\\d+):(\\d\\d) \\//.exec(document.querySelector('.bv-voice-time')?.textContent ?? '');
  return m ? Number(m[1]) * 60 + Number(m[2]) : -1;`;
const atLeast = (session, seconds) =>
  session.waitFor(`return (() => { ${SHOWN_SECONDS} })() >= arguments[0]`, { args: [seconds], timeout: 30000 });

test("Record about two seconds, Done gives an m4a chip; sent, it loads inline and the file holds about as long", async () => {
  const { session, devserver } = ctx;
  await session.click(await session.find(".bv-conv button[aria-label='Attach']"));
  await session.click(await session.findXPath("//*[@role='menuitem'][contains(normalize-space(),'Record a voice note')]"));
  await atLeast(session, 1);
  await session.screenshot("voice-recording.png");
  await atLeast(session, 2);
  await session.click(await session.find(".bv-conv button[aria-label='Stop recording']"));
  const name = await session.waitFor("return document.querySelector('.bv-conv .bv-pending-name')?.textContent");
  const recorded = /^Voice note 0m(\d\d)s\.m4a$/.exec(name);
  assert.ok(recorded && Number(recorded[1]) >= 2 && Number(recorded[1]) < 60, name);
  await session.click(await session.find(".bv-conv button[aria-label='Send']"));
  // The web view's player reads the length of the recorder's fragmented MP4
  // from its first fragment only, so the length is checked in the file itself.
  await session.waitFor(
    "const a = [...document.querySelectorAll('.bv-media-audio audio')].at(-1); return !!a && a.readyState >= 1 && a.duration > 0;",
    { timeout: 60000 },
  );
  const id = await session.execute("return [...document.querySelectorAll('.bv-media-audio')].at(-1).closest('.bv-msg').id.slice(4)");
  const bytes = Buffer.from(await fetch(`${devserver.base}/api/workspaces/ws-harbour/chat/messages/${id}/file`, { headers: { Authorization: `Bearer ${ctx.token}` } }).then((r) => r.arrayBuffer()));
  assert.equal(bytes.subarray(4, 8).toString("latin1"), "ftyp", "the stand-in holds MP4 audio");
  const seconds = fragmentSeconds(bytes);
  // The name rounds the recording down; the file may start late, the more
  // so on a busy machine.
  const shown = Number(recorded[1]);
  assert.ok(seconds > shown * 0.9 - 1.5 && seconds < shown + 1.5, `${seconds} s of audio for ${name}`);
});

/** The audio an MP4 of fragments holds: the furthest fragment's start plus its samples, in seconds. */
function fragmentSeconds(mp4) {
  let scale = 0;
  let end = 0;
  const walk = (from, to, start) => {
    for (let at = from; at + 8 <= to; ) {
      const size = mp4.readUInt32BE(at) || to - at;
      const type = mp4.toString("latin1", at + 4, at + 8);
      if (size < 8) return;
      if (type === "mdhd") scale = mp4.readUInt32BE(at + (mp4[at + 8] ? 28 : 20));
      if (type === "tfdt") start.base = mp4[at + 8] ? Number(mp4.readBigUInt64BE(at + 12)) : mp4.readUInt32BE(at + 12);
      // AAC frames hold 1024 samples each.
      if (type === "trun") end = Math.max(end, start.base + mp4.readUInt32BE(at + 12) * 1024);
      if (["moov", "trak", "mdia", "moof", "traf"].includes(type)) walk(at + 8, at + size, start);
      at += size;
    }
  };
  walk(0, mp4.length, { base: 0 });
  return scale ? end / scale : 0;
}
