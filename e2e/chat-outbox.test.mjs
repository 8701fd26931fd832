// A message sent while the service refuses it: it shows as sending, is still
// sending after a restart of the program, and once the service takes it
// again the stand-in stores it once, from Ana. One that failed because
// nothing could be reached goes by itself once the stream is back.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  CHAT,
  messagePosts,
  openChat,
  openRow,
  sendMessage,
  stored,
  storedMessages,
  waitForMessage,
} from "./chat-journey.mjs";
import { waitUntil } from "./harness.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation();
const TEXT = "Written while the service was down";
const POSTS = `${CHAT}/channels/c-general/messages`;

test("a message the service refuses with 503 shows as sending, also after a restart, and goes out once", async () => {
  const { devserver, driver } = ctx;
  let { session } = ctx;
  const fault = await devserver.control("/faults", { path: POSTS, method: "POST", status: 503 });
  await sendMessage(session, TEXT);
  // The test's private session has only a loopback, so the web view may think itself offline
  // and say it waits for the connection; either way the row says it is still on its way.
  const [sending] = await waitForMessage(session, TEXT, {
    where: "row.pending === 'sending' && (row.note === 'Sending…' || row.note?.startsWith('Waiting for connection'))",
  });
  // Kept in the local cache before the restart.
  await waitUntil(async () => (await stored(session, "u-ana:ws-harbour:outbox"))?.includes(TEXT), {
    what: "the message in the local cache's outbox",
  });
  await session.screenshot("outbox-sending.png");

  await session.close();
  session = ctx.session = await openChat(driver);
  await openRow(session, "c-general");
  const after = await waitForMessage(session, TEXT, { where: "row.pending === 'sending'" });
  assert.equal(after.length, 1, "one row after the restart");
  assert.equal(after[0].id, sending.id, "the same message, under its client id");
  assert.equal((await messagePosts(devserver, "c-general")).filter((r) => r.status === 200).length, 0);

  await devserver.control(`/faults/${fault.id}`, undefined, "DELETE");
  await waitForMessage(session, TEXT, { timeout: 60000, where: "row.pending === null" });
  const sent = (await messagePosts(devserver, "c-general")).filter((r) => r.status === 200);
  assert.deepEqual(sent.map((r) => r.authUser), ["u-ana"]);
  const kept = (await storedMessages(devserver, "c-general")).filter((m) => m.body === TEXT);
  assert.equal(kept.length, 1);
  assert.equal(kept[0].senderId, "u-ana");
  assert.equal(await session.execute(
    "return [...document.querySelectorAll('.bv-main .bv-messages .bv-msg-body')].filter((b) => b.textContent.includes(arguments[0])).length",
    [TEXT],
  ), 1);
});

test("a message that failed while nothing could be reached goes by itself, once, when the stream is back", async () => {
  const { devserver } = ctx;
  const { session } = ctx;
  const text = "Written while Ana was cut off";
  // The posts get no answer and the stream stays down until both mend.
  const posts = await devserver.control("/faults", { path: POSTS, method: "POST", closeUnanswered: true });
  const tickets = await devserver.control("/faults", { path: `${CHAT}/ws-ticket`, status: 503 });
  await devserver.control("/sockets/drop", { userId: "u-ana" });
  await session.waitFor("return document.querySelector('.bv-connection')?.hasAttribute('data-down')", { timeout: 10000 });
  await sendMessage(session, text);
  // Seven tries over about a minute, then it says so.
  const [failed] = await waitForMessage(session, text, { timeout: 120000, where: "row.pending === 'failed'" });
  assert.match(failed.note, /^Not sent · Couldn't reach Torvane\./);
  await session.screenshot("outbox-failed.png");

  await devserver.control(`/faults/${posts.id}`, undefined, "DELETE");
  await devserver.control(`/faults/${tickets.id}`, undefined, "DELETE");
  await session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Online'", { timeout: 30000 });
  const sent = await waitForMessage(session, text, { timeout: 30000, where: "row.pending === null" });
  assert.equal(sent.length, 1, "one row, no longer failed");
  const kept = (await storedMessages(devserver, "c-general")).filter((m) => m.body === text);
  assert.equal(kept.length, 1);
  const answered = (await messagePosts(devserver, "c-general")).filter((r) => r.status === 200 && r.body?.body === text);
  assert.equal(answered.length, 1, "posted once the service answered, and only once");
});
