// A stream that goes silent while its socket stays open: the program gives
// it up 75 to 90 s after the last frame it heard, then dials again.
import assert from "node:assert/strict";
import { test } from "node:test";

import { withChat } from "./chat-journey.mjs";

let devserver, driver, session;
withChat((started) => ({ devserver, driver, session } = started));

test("silence drops the stream after 75 to 90 s, then it comes back", async () => {
  await session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Online'");
  // Pings come every second, so the last frame lies at most a second before this.
  const silenced = Date.now();
  await devserver.control("/sockets/silence", { userId: "u-ana" });
  await session.waitFor("return document.querySelector('.bv-connection')?.hasAttribute('data-down')", { timeout: 100000 });
  const after = Date.now() - silenced;
  assert.ok(after >= 74000 && after <= 92000, `dropped after ${after} ms`);
  await session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Online'");
  const open = await devserver.control("/sockets?userId=u-ana");
  assert.equal(open.filter((s) => !s.silenced).length, 1);
});
