// What others do arrives live: Ben reacts, edits and deletes through the
// stream while Ana looks.
import assert from "node:assert/strict";
import { test } from "node:test";

import { screenshotBothGrounds } from "./chat-journey.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation({ fill: { count: 200 } });

const toastTexts = () => ctx.session.execute("return [...document.querySelectorAll('.bv-toast')].map((t) => t.textContent)");

test("Ben's reaction, edit and deletion show at once, without a toast while Ana looks", async () => {
  const { session, devserver } = ctx;
  await devserver.control("/as/u-ben/react", { messageId: "m-welcome", emoji: "🎉" });
  const reaction = await session.waitFor("const r = document.querySelector('#msg-m-welcome .bv-reaction'); return r && r.textContent;");
  assert.match(reaction, /🎉\s*1/);
  assert.ok(!(await toastTexts()).some((t) => /react/i.test(t)));

  const posted = await devserver.control("/as/u-ben/post", { channelId: "c-general", body: "Fresh coffee in the galley." });
  await session.waitFor("return !!document.getElementById(arguments[0])", { args: [`msg-${posted.id}`] });
  await devserver.control("/as/u-ben/edit", { messageId: posted.id, body: "Fresh coffee and buns in the galley." });
  await session.waitFor(
    "const r = document.getElementById(arguments[0]); return r && r.textContent.includes('buns') && r.textContent.includes('(edited)');",
    { args: [`msg-${posted.id}`] },
  );
  await screenshotBothGrounds(session, "e2e-messages-live.png");
  await devserver.control("/as/u-ben/delete", { messageId: posted.id });
  await session.waitFor(
    "const r = document.getElementById(arguments[0]); return !r || r.textContent.includes('This message was deleted.');",
    { args: [`msg-${posted.id}`] },
  );
});
