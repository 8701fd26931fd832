// Scrolled up, posts of others wait below the list as a count; at the
// bottom, the list keeps to it while the composer below grows.
import { test } from "node:test";

import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation({ fill: { count: 200 } });

test("scrolled up, two posts of Ben's wait below as 2 new messages", async () => {
  const { session, devserver } = ctx;
  await session.execute("const b = document.querySelector('.bv-messages'); b.scrollTop = b.scrollHeight / 3; return true;");
  await session.execute("const b = document.querySelector('.bv-messages'); b.scrollTop -= 200; return true;");
  await devserver.control("/as/u-ben/post", { channelId: "c-general", body: "One." });
  await devserver.control("/as/u-ben/post", { channelId: "c-general", body: "Two." });
  await session.waitFor("return document.querySelector('.bv-new-below')?.textContent.trim() === '2 new messages'");
  await session.click(await session.find(".bv-new-below"));
  await session.waitFor(`const b = document.querySelector('.bv-messages');
    return !document.querySelector('.bv-new-below') && b.scrollHeight - b.scrollTop - b.clientHeight < 80;`);
});

test("at the bottom, the list stays at the bottom while the composer grows", async () => {
  const { session } = ctx;
  const atBottom = "const b = document.querySelector('.bv-messages'); return b.scrollHeight - b.scrollTop - b.clientHeight < 2;";
  const listHeight = () => session.execute("return document.querySelector('.bv-messages').clientHeight");
  await session.waitFor(atBottom);
  const before = await listHeight();
  const field = await session.find(".bv-main .bv-composer-input");
  await session.click(field);
  await session.type(field, "Five lines");
  for (let i = 0; i < 5; i++) await session.chord("Shift", "Enter");
  await session.waitFor("return document.querySelector('.bv-messages').clientHeight < arguments[0] - 80", { args: [before] });
  // The last message stays in full view, just above the grown composer.
  await session.waitFor(atBottom, { timeout: 10000 });
  await session.screenshot("e2e-messages-composer-grown.png");
});
