// A message sent while the service refuses it: it shows as sending, is still
// sending after a restart of the program, and once the service takes it
// again the stand-in stores it once, from Ana. One that failed because
// nothing could be reached goes by itself once the stream is back, and the
// ones written after it wait for it, across a restart too.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  CHAT,
  connection,
  messagePosts,
  messageRows,
  openChat,
  openRow,
  screenshotBothGrounds,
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

test("messages written while cut off reach the service in the order written, after a restart and before the stream is back", async () => {
  const { devserver, driver } = ctx;
  let { session } = ctx;
  const texts = ["Order check one", "Order check two", "Order check three"];
  const posts = await devserver.control("/faults", { path: POSTS, method: "POST", closeUnanswered: true });
  const tickets = await devserver.control("/faults", { path: `${CHAT}/ws-ticket`, status: 503 });
  await devserver.control("/sockets/drop", { userId: "u-ana" });
  await session.waitFor("return document.querySelector('.bv-connection')?.hasAttribute('data-down')", { timeout: 10000 });
  for (const text of texts) {
    await sendMessage(session, text);
    await waitForMessage(session, text);
  }
  // The first tries for about a minute and says so; the two behind it wait.
  await waitForMessage(session, texts[0], { timeout: 120000, where: "row.pending === 'failed'" });
  const shownOrder = async () =>
    (await messageRows(session)).filter((r) => texts.some((t) => r.body.includes(t))).map((r) => texts.findIndex((t) => r.body.includes(t)));
  assert.deepEqual(await shownOrder(), [0, 1, 2]);
  await waitUntil(async () => (await stored(session, "u-ana:ws-harbour:outbox"))?.includes('"failed":true'), {
    what: "the failed message in the local cache's outbox",
  });

  // A restart while still cut off: the one that failed shows first and still goes first.
  await session.close();
  session = ctx.session = await openChat(driver);
  await openRow(session, "c-general");
  for (const text of texts) await waitForMessage(session, text);
  assert.deepEqual(await shownOrder(), [0, 1, 2], "the rows after the restart, in the order written");
  await screenshotBothGrounds(session, "outbox-order-restart.png");

  // The service takes messages again while the stream stays down.
  await devserver.control(`/faults/${posts.id}`, undefined, "DELETE");
  for (const text of texts) await waitForMessage(session, text, { timeout: 60000, where: "row.pending === null" });
  const kept = (await storedMessages(devserver, "c-general")).filter((m) => texts.includes(m.body));
  assert.deepEqual(kept.map((m) => m.body), texts, "stored once each, in the order written");
  assert.deepEqual(await shownOrder(), [0, 1, 2]);
  assert.equal((await connection(session)).down, true, "all of it went before the stream was back");

  await devserver.control(`/faults/${tickets.id}`, undefined, "DELETE");
  await session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Online'", { timeout: 30000 });
  assert.deepEqual(await shownOrder(), [0, 1, 2]);
});

test("after a restart, a message the service refused stays above one sent after it, where it was written", async () => {
  const { devserver, driver } = ctx;
  let { session } = ctx;
  const refused = "Refused before the restart";
  const later = "Sent after the restart";
  const fault = await devserver.control("/faults", {
    path: POSTS,
    method: "POST",
    status: 400,
    body: { message: "That text cannot be posted here.", error: "REFUSED" },
    times: 1,
  });
  await sendMessage(session, refused);
  await waitForMessage(session, refused, { where: "row.pending === 'failed'" });
  await waitUntil(async () => (await stored(session, "u-ana:ws-harbour:outbox"))?.includes(refused), {
    what: "the failed message in the local cache's outbox",
  });
  await devserver.control(`/faults/${fault.id}`, undefined, "DELETE").catch(() => {});

  await session.close();
  session = ctx.session = await openChat(driver);
  await openRow(session, "c-general");
  await waitForMessage(session, refused, { where: "row.pending === 'failed'" });
  await sendMessage(session, later);
  await waitForMessage(session, later, { where: "row.pending === null" });
  const rows = await messageRows(session);
  const failedAt = rows.findIndex((r) => r.body.includes(refused));
  const laterAt = rows.findIndex((r) => r.body.includes(later));
  assert.equal(rows[failedAt].pending, "failed");
  assert.ok(failedAt < laterAt, `the failed message (row ${failedAt}) is above the one sent after it (row ${laterAt})`);
  assert.equal(laterAt, rows.length - 1, "the message just sent is the last row");
  await screenshotBothGrounds(session, "outbox-failed-in-place.png");
});
