// An open workspace as others write in it: "Online" on one socket at the
// stand-in, someone typing above the composer, and each of their messages
// once in the list, whether it came by frame into the open conversation or
// waits in another one until it is opened.
import assert from "node:assert/strict";
import { test } from "node:test";

import { as, connection, openRow, row, waitForMessage } from "./chat-journey.mjs";
import { waitUntil } from "./harness.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation();

/** How many rows of the open conversation hold `text`. */
const copies = (session, text) =>
  session.execute(
    "return [...document.querySelectorAll('.bv-main .bv-messages .bv-msg-body')].filter((b) => b.textContent.includes(arguments[0])).length",
    [text],
  );

test("Harbour Crew opens Online, on one socket at the stand-in", async () => {
  const { session, devserver } = ctx;
  await session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Online'", { timeout: 30000 });
  assert.deepEqual(await connection(session), { text: "Online", down: false });
  const sockets = () => devserver.control("/sockets?userId=u-ana");
  await waitUntil(async () => (await sockets())[0]?.pongs >= 1, { what: "a socket answering the stand-in's pings" });
  const open = await sockets();
  assert.equal(open.length, 1, JSON.stringify(open));
  assert.equal(open[0].workspaceId, "ws-harbour");
});

test("Ben typing shows above the composer, and each of his messages shows once", async () => {
  const { session, devserver } = ctx;
  await as(devserver, "u-ben", "typing", { channelId: "c-general" });
  const typing = await session.waitFor(
    "const t = document.querySelector('.bv-main .bv-typing[data-on] .bv-typing-text'); return t && t.textContent;",
  );
  assert.equal(typing, "Ben Okafor is typing…");

  const texts = ["First from Ben", "Second from Ben", "Third from Ben"];
  for (const body of texts) await as(devserver, "u-ben", "post", { channelId: "c-general", body });
  // His message ends his typing.
  await waitForMessage(session, texts[2]);
  for (const body of texts) assert.equal(await copies(session, body), 1, body);
  const order = await session.execute(
    "return [...document.querySelectorAll('.bv-main .bv-messages .bv-msg-body')].map((b) => b.textContent).filter((t) => t.includes('from Ben'))",
  );
  assert.deepEqual(order, texts);

  // One more, written while the first ones are in view: still one copy of each.
  await as(devserver, "u-ben", "post", { channelId: "c-general", body: "Fourth from Ben" });
  await waitForMessage(session, "Fourth from Ben");
  for (const body of [...texts, "Fourth from Ben"]) assert.equal(await copies(session, body), 1, body);
  await session.waitFor("return !document.querySelector('.bv-main .bv-typing[data-on]')", { timeout: 15000 });
});

test("a message posted into another conversation marks its row and shows once when opened", async () => {
  const { session, devserver } = ctx;
  await as(devserver, "u-ben", "post", { channelId: "c-design", body: "Over in design" });
  await waitUntil(async () => (await row(session, "c-design"))?.unread, { what: "c-design marked unread" });
  await openRow(session, "c-design");
  await waitForMessage(session, "Over in design");
  // The page loaded on opening and the frame that came before it: one row.
  await session.executeAsync("setTimeout(done, 1000);");
  assert.equal(await copies(session, "Over in design"), 1);
  assert.equal((await devserver.control("/sockets?userId=u-ana")).length, 1);
});
