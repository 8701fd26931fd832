// A long conversation with unread messages, for a reader who starts at the
// newest message, opens at the bottom with the banner; Jump brings the first
// unread to the top of the list, and from there earlier pages still come.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, requests, screenshotBothGrounds } from "./chat-journey.mjs";
import { waitUntil } from "./harness.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation({ fill: { count: 600, readerId: "u-ana", unreadFromEnd: 40 },
  prefs: { read: { openAt: "newest", markOnOpen: true } },
  waitFor: null });

test("the history opens at the bottom with the banner, and Jump brings the first unread to the top", async () => {
  const { session } = ctx;
  const banner = await session.waitFor("const b = document.querySelector('.bv-unread-banner'); return b && b.textContent;", { timeout: 30000 });
  assert.match(banner, /^40 new messages since \d{1,2}:\d\d/);
  const atBottom = await session.execute(`const box = document.querySelector('.bv-messages');
    return box.scrollHeight - box.scrollTop - box.clientHeight;`);
  assert.ok(atBottom < 80, `opens at the bottom (${atBottom} px above it)`);

  await session.clickButton("Jump");
  await session.waitFor("return !document.querySelector('.bv-unread-banner')");
  const marker = await session.waitFor(`const m = document.getElementById('bv-first-new');
    const box = document.querySelector('.bv-messages');
    if (!m) return null;
    const d = m.getBoundingClientRect().top - box.getBoundingClientRect().top;
    return Math.abs(d) < 4 ? { text: m.textContent, d } : null;`);
  assert.equal(marker.text, "New");
  await screenshotBothGrounds(session, "e2e-messages-unread.png");

  // From there, up to the very top: the history goes on with earlier pages.
  const { devserver } = ctx;
  const page = `${CHAT}/channels/c-general/messages`;
  const olderPages = async () => (await requests(devserver, page)).filter((r) => r.path === page && /[?&]before=/.test(r.target)).length;
  const before = await olderPages();
  await session.execute("document.querySelector('.bv-messages').scrollTop = 0; return true;");
  await waitUntil(async () => (await olderPages()) > before, { timeout: 20000, what: "an earlier page asked for after the jump" });
  await session.waitFor("return document.querySelectorAll('.bv-messages .bv-msg').length > 50");
});
