// Writing and sending through the composer of the real conversation view,
// against the seeded stand-in: someone else typing, formatting, a mention picked from
// the list and a custom emoji, and one message for every double send,
// also when the first answer is cut off and the outbox sends again.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { KEY, chord, openConversation, startComposerChat, storedMessages, waitForRow } from "./composer-page.mjs";

let page, session;

before(async () => {
  page = await startComposerChat();
  session = page.session;
});

after(async () => {
  await page?.stop();
});

const fieldValue = () => session.execute(`return document.querySelector(".bv-composer-input").textContent;`);

test("someone typing shows above the composer", async () => {
  await openConversation(page);
  await page.devserver.control("/as/u-ben/typing", { channelId: "c-general" });
  const line = await session.waitFor(
    `const t = document.querySelector(".bv-typing[data-on] .bv-typing-text"); return t && t.textContent;`,
    { timeout: 10000 },
  );
  assert.equal(line, "Ben Okafor is typing…");
  // Typing again keeps the line up for the picture, however slow this machine is.
  await page.devserver.control("/as/u-ben/typing", { channelId: "c-general" });
  await session.screenshot("composer-typing.png");
});

test("bold, a picked mention and an emoji picture go out as the service's text", async () => {
  const field = await openConversation(page);
  await session.type(field, "*Ship it* today @Be");
  const offered = await session.waitFor(
    `const o = [...document.querySelectorAll(".bv-mention-option .bv-mention-name")].map((n) => n.textContent);
     return o.includes("Ben Okafor") && o;`,
    { timeout: 10000 },
  );
  // "Be" starts Ben's name; pick him with the arrows if he is not first.
  for (let i = 0; i < offered.indexOf("Ben Okafor"); i++) await chord(session, "\uE015");
  await chord(session, KEY.enter);
  assert.equal(await fieldValue(), "*Ship it* today @Ben Okafor ");
  await session.type(field, ":bv-fire:");
  await session.waitFor(`return !!document.querySelector(".bv-composer-input img[data-code=':bv-fire:']");`);
  assert.ok(await session.execute(`return !!document.querySelector(".bv-composer-input [data-fmt=b]");`), "the bold run formats");
  await session.screenshot("composer-rich.png");

  await chord(session, KEY.enter);
  await waitForRow(session, "Ship it");
  const shown = await session.waitFor(`
    const rows = [...document.querySelectorAll(".bv-main .bv-msg")].filter((r) => !r.dataset.pending);
    const row = rows.find((r) => r.textContent.includes("Ship it"));
    return row && {
      bold: row.querySelector(".bv-msg-body strong")?.textContent ?? null,
      mention: row.querySelector(".bv-msg-body .bv-mention")?.textContent ?? null,
      emoji: !!row.querySelector(".bv-msg-body .bv-brask-emoji-inline"),
    };`);
  assert.equal(shown.bold, "Ship it");
  assert.match(shown.mention, /Ben Okafor/);
  assert.ok(shown.emoji, "the emoji shows as a picture");
  assert.equal(await fieldValue(), "");
  const stored = await storedMessages(page);
  assert.equal(stored.at(-1).body, "*Ship it* today <@u-ben> :bv-fire:");
  await session.screenshot("message-rich.png");
});

test("two clicks on Send, and Enter with a repeated Enter, each give one message", async () => {
  const field = await openConversation(page);
  await session.type(field, "clicked twice");
  const { x, y } = await session.execute(`
    const r = document.querySelector(".bv-main button[aria-label='Send']").getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  await session.call("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", origin: "viewport", x, y },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
        ],
      },
    ],
  });
  await session.call("DELETE", "/actions");
  await waitForRow(session, "clicked twice");

  await session.click(field);
  await session.type(field, "entered twice");
  await session.call("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          { type: "keyDown", value: KEY.enter },
          { type: "keyDown", value: KEY.enter },
          { type: "keyUp", value: KEY.enter },
          { type: "keyDown", value: KEY.control },
          { type: "keyDown", value: KEY.enter },
          { type: "keyUp", value: KEY.enter },
          { type: "keyUp", value: KEY.control },
        ],
      },
    ],
  });
  await session.call("DELETE", "/actions");
  await waitForRow(session, "entered twice");
  // Anything sent twice would have arrived by now.
  await new Promise((r) => setTimeout(r, 1500));
  const bodies = (await storedMessages(page)).map((m) => m.body);
  assert.equal(bodies.filter((b) => b === "clicked twice").length, 1, JSON.stringify(bodies));
  assert.equal(bodies.filter((b) => b === "entered twice").length, 1, JSON.stringify(bodies));
  const rows = await waitForRow(session, "entered twice");
  assert.equal(rows.filter((r) => r.body === "clicked twice").length, 1);
  assert.equal(rows.filter((r) => r.body === "entered twice").length, 1);
});

test("a message whose answer is cut off is sent again and shows once, no longer sending", async () => {
  const field = await openConversation(page);
  await page.devserver.control("/faults", {
    path: "/api/workspaces/ws-harbour/chat/channels/c-general/messages",
    method: "POST",
    times: 1,
    breakAfter: 0,
  });
  await session.type(field, "despite the cut");
  await chord(session, KEY.enter);
  const rows = await session.waitFor(
    `const rows = [...document.querySelectorAll(".bv-main .bv-msg")].filter((r) => r.textContent.includes("despite the cut"));
     return rows.length === 1 && !rows[0].dataset.pending && rows.length;`,
    { timeout: 30000 },
  );
  assert.equal(rows, 1);
  const posts = await page.devserver.control("/requests?prefix=/api/workspaces/ws-harbour/chat/channels/c-general/messages");
  assert.ok(posts.filter((r) => r.method === "POST").length >= 2, "the outbox sent it again");
  const bodies = (await storedMessages(page)).map((m) => m.body);
  assert.equal(bodies.filter((b) => b === "despite the cut").length, 1, JSON.stringify(bodies));
});
