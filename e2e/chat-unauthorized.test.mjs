// A 401 while a message waits to go out: the program falls back to the
// sign-in screen but keeps Ana's unsent message and draft. Ben signing in on
// the same machine never sends them; Ana signing in again does, once, and
// finds her draft.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  CHAT,
  accountItem,
  composerText,
  enterWorkspace,
  messagePosts,
  openRow,
  requests,
  sendMessage,
  signInFromForm,
  stored,
  storedMessages,
  typeDraft,
  waitForMessage,
} from "./chat-journey.mjs";
import { waitUntil } from "./harness.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation({ browser: true });
const TEXT = "Queued for Ana before the 401";
const DRAFT = "Ana's half-written thought";
const BENS = "Ben here, on the shared laptop";
const POSTS = `${CHAT}/channels/c-general/messages`;

test("a queued message and a draft, then a 401: the sign-in screen", async () => {
  const { session, devserver } = ctx;
  await devserver.control("/faults", { path: POSTS, method: "POST", status: 503 });
  await sendMessage(session, TEXT);
  await waitForMessage(session, TEXT, { where: "row.pending === 'sending'" });
  await openRow(session, "c-design");
  await typeDraft(session, DRAFT);
  await waitUntil(async () => (await stored(session, "u-ana:ws-harbour:drafts"))?.includes(DRAFT), {
    what: "the draft in the local cache",
  });
  await waitUntil(async () => (await stored(session, "u-ana:ws-harbour:outbox"))?.includes(TEXT), {
    what: "the message in the local cache's outbox",
  });

  // The next message out, in a conversation of its own, meets a 401.
  await devserver.control("/faults", {
    path: `${CHAT}/channels/d-ana-ben/messages`,
    method: "POST",
    status: 401,
    body: { message: "Signed out", error: "UNAUTHORIZED" },
  });
  await openRow(session, "d-ana-ben");
  await sendMessage(session, "Are you there?");
  await session.waitFor("return !!document.querySelector('.bv-signin[data-phase=\"form\"]')", { timeout: 60000 });
  await session.screenshot("outbox-signed-out.png");
  // Kept for Ana's next sign-in.
  assert.ok((await stored(session, "u-ana:ws-harbour:outbox"))?.includes(TEXT));
  assert.ok((await stored(session, "u-ana:ws-harbour:drafts"))?.includes(DRAFT));
});

test("Ben signs in on the same machine: his own message goes out, nothing of Ana's", async () => {
  const { session, devserver, browser } = ctx;
  await devserver.control("/faults", undefined, "DELETE");
  await devserver.control("/requests", undefined, "DELETE");
  await signInFromForm(session, browser, "ben@velmo.test");
  await enterWorkspace(session);
  // His stream up: its ready sends again whatever his outbox holds.
  await waitUntil(async () => (await devserver.control("/sockets?userId=u-ben")).length === 1, { what: "Ben's stream" });
  await openRow(session, "c-general");
  assert.ok(!(await composerText(session))?.includes(DRAFT));
  // A conversation sends in order, what was stored first: with his own
  // message through, one of Ana's within his reach would have gone before it.
  await sendMessage(session, BENS);
  await waitForMessage(session, BENS, { where: "row.pending === null" });
  const posted = (await requests(devserver, `${CHAT}/channels/`)).filter((r) => r.method === "POST");
  assert.deepEqual(posted.map((r) => [r.authUser, r.path, r.body?.body]), [["u-ben", POSTS, BENS]]);
  assert.deepEqual((await storedMessages(devserver, "c-general")).filter((m) => m.body === TEXT), []);
  assert.equal(
    await session.execute(
      "return [...document.querySelectorAll('.bv-main .bv-msg-body')].some((b) => b.textContent.includes(arguments[0]))",
      [TEXT],
    ),
    false,
  );
  await openRow(session, "c-design");
  assert.ok(!(await composerText(session))?.includes(DRAFT));
});

test("Ana signs in again: her message goes out once, from her, and her draft is back", async () => {
  const { session, devserver, browser } = ctx;
  await devserver.control("/requests", undefined, "DELETE");
  await accountItem(session, "Sign out");
  await session.waitForDialog();
  await session.clickButton("Sign out", 20000, "//*[@role='alertdialog']");
  await signInFromForm(session, browser, "ana@velmo.test");
  await enterWorkspace(session);
  await openRow(session, "c-general");
  await waitForMessage(session, TEXT, { timeout: 60000, where: "row.pending === null" });
  await waitUntil(async () => (await storedMessages(devserver, "c-general")).some((m) => m.body === TEXT), {
    what: "the message at the stand-in",
  });
  const kept = (await storedMessages(devserver, "c-general")).filter((m) => m.body === TEXT);
  assert.deepEqual(kept.map((m) => m.senderId), ["u-ana"]);
  const sent = (await messagePosts(devserver, "c-general")).filter((r) => r.status === 200);
  assert.deepEqual(sent.map((r) => r.authUser), ["u-ana"]);

  await openRow(session, "c-design");
  await session.waitFor("return document.querySelector('.bv-main .bv-composer-input')?.textContent === arguments[0]", { args: [DRAFT] });
});
