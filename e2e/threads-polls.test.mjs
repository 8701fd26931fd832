// A live thread in its pane, and a poll voted on and closed.
import assert from "node:assert/strict";
import { test } from "node:test";

import { as, clickPastToasts, requests } from "./chat-journey.mjs";
import { attempts } from "./harness.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation();
const paneHas = (session, text) =>
  session.waitFor("return !!document.querySelector('.bv-thread') && document.querySelector('.bv-thread').textContent.includes(arguments[0])", {
    args: [text],
  });

test("Chloé's reply, the pane with parent and replies, read marking, Dev live and Ana's own reply", async () => {
  const { session, devserver } = ctx;
  await as(devserver, "u-chloe", "post", { channelId: "c-general", threadId: "m-thread", body: "Here is the yellow mock-up." });
  await session.waitFor("return document.querySelector('#msg-m-thread .bv-thread-link')?.textContent.includes('3 replies')");
  await session.execute("document.querySelector('#msg-m-thread .bv-thread-link').scrollIntoView({ block: 'center' }); return true;");
  await session.clickButton((await session.execute("return document.querySelector('#msg-m-thread .bv-thread-link').textContent.trim()")), 20000, "//div[@id='msg-m-thread']");
  await paneHas(session, "Here is the yellow mock-up.");
  await paneHas(session, "Which colour should the new buoy icon be?");
  await paneHas(session, "Signal yellow, like the brand.");
  await session.waitFor("return document.querySelector('.bv-thread .bv-replies-rule')?.textContent === '3 replies'");

  await as(devserver, "u-dev", "post", { channelId: "c-general", threadId: "m-thread", body: "Yellow it is." });
  await paneHas(session, "Yellow it is.");

  const field = await session.find(".bv-thread .bv-composer-input");
  await session.click(field);
  await session.type(field, "Shipping the yellow one today");
  await session.chord("Enter");
  await paneHas(session, "Shipping the yellow one today");
  await session.waitFor("return document.querySelector('.bv-thread .bv-replies-rule')?.textContent === '5 replies'");
  const posted = await requests(devserver, "/api/workspaces/ws-harbour/chat/channels/c-general/messages");
  assert.ok(posted.some((e) => e.method === "POST" && e.status === 200));
  await session.screenshot("thread-pane.png");
  const reads = await requests(devserver, "/api/workspaces/ws-harbour/chat/messages/m-thread/thread/read");
  assert.ok(reads.length >= 1, "the stand-in saw the thread read");
  // The update's toast sits over the pane's corner once it has come.
  await clickPastToasts(session, () => session.find(".bv-thread button[aria-label='Close']"));
});

test("Ana votes, Dev's vote arrives live, and Ana (an admin, not the author) closes the poll", async () => {
  const { session, devserver } = ctx;
  await session.execute("document.getElementById('msg-m-poll').scrollIntoView({ block: 'center' }); return true;");
  const option = (id) => session.find(`#msg-m-poll .bv-poll-option[data-option='${id}']`);
  // Seeded: Ana chose o1 and Dev o2. Ana moves to o3, then Dev follows her.
  // On a busy machine the list can still move under the pointer between the
  // press and the release, and a release that lands elsewhere makes no click:
  // as a person would, Ana presses again when her vote did not show.
  const mine = "return document.querySelector(\"#msg-m-poll .bv-poll-option[data-option='o3']\")?.hasAttribute('data-mine')";
  await attempts(async () => {
    await session.click(await option("o3"));
    await session.waitFor(mine, { timeout: 8000 });
  });
  await session.waitFor("return document.querySelector(\"#msg-m-poll .bv-poll-option[data-option='o3']\")?.textContent.includes('1 · 50%')");
  await as(devserver, "u-dev", "vote", { messageId: "m-poll", optionIds: ["o3"] });
  await session.waitFor("return document.querySelector(\"#msg-m-poll .bv-poll-option[data-option='o3']\")?.textContent.includes('2 · 100%')");
  // Made a member by Ben, Ana loses "Close poll" at once; made admin again, she has it back.
  const canClose = "[...document.querySelectorAll('#msg-m-poll button')].some((b) => b.textContent.trim() === 'Close poll')";
  await session.waitFor(`return ${canClose}`);
  await as(devserver, "u-ana", "role", { channelId: "c-general", userId: "u-ben", role: "admin" });
  await as(devserver, "u-ben", "role", { channelId: "c-general", userId: "u-ana", role: "member" });
  await session.waitFor(`return !${canClose}`);
  await as(devserver, "u-ben", "role", { channelId: "c-general", userId: "u-ana", role: "admin" });
  await session.waitFor(`return ${canClose}`);
  await session.clickButton("Close poll", 20000, "//div[@id='msg-m-poll']");
  await session.waitFor("return document.querySelector('#msg-m-poll .bv-poll')?.hasAttribute('data-closed')");
  const disabled = await session.execute("return [...document.querySelectorAll('#msg-m-poll .bv-poll-option')].every((b) => b.disabled)");
  assert.equal(disabled, true);
  assert.equal(await session.execute("return !!document.querySelector('#msg-m-poll .bv-poll-closed')"), true);
  await session.screenshot("poll-closed.png");
});
