// Scrolled up, posts of others wait below the list as a count.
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
