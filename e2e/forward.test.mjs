// Forwarding a picture to a person with a note, and the card it becomes.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, pressToastButton } from "./chat-journey.mjs";
import { PNG, sendFile } from "./files-journey.mjs";
import { clickBar, withConversation } from "./messages-journey.mjs";

const ctx = withConversation();

test("Forward to Ben with a note: the toast's View opens the DM with the note above the card", async () => {
  const { session, devserver, token } = ctx;
  const picture = await sendFile(devserver, "u-chloe", { name: "deck-cover.png", bytes: PNG, contentType: "image/png" });
  await session.waitFor("return !!document.getElementById(arguments[0])", { args: [`msg-${picture.id}`], timeout: 30000 });
  await clickBar(session, picture.id, 'button[aria-label="Forward message"]');
  await session.waitForDialog("dialog");
  const search = await session.find("[role=dialog] [cmdk-input]");
  await session.type(search, "Ben");
  await session.click(await session.findXPath("//div[@role='dialog']//*[@cmdk-item][contains(normalize-space(),'Ben Okafor')]"));
  await session.waitFor("return document.querySelector('.bv-forward-to')?.textContent.includes('Ben Okafor')");
  const note = await session.find(".bv-forward-note");
  await session.type(note, "for the deck @Ben Okafor");
  await session.clickButton("Forward", 20000, "//div[@role='dialog']");
  await pressToastButton(session, "Forwarded to Ben Okafor", "View");
  await session.waitFor("return [...document.querySelectorAll('.bv-forward')].some((f) => f.textContent.includes('in #general'))");
  const text = await session.execute("const f = [...document.querySelectorAll('.bv-forward')].at(-1); return f.closest('.bv-msg').textContent");
  assert.match(text, /for the deck @Ben Okafor/);
  const dm = await fetch(`${devserver.base}${CHAT}/channels/d-ana-ben/messages`, { headers: { Authorization: `Bearer ${token}` } }).then((r) => r.json());
  assert.ok(dm.data.messages.some((m) => m.kind === "forward" && m.body === "for the deck <@u-ben>"));
  await session.screenshot("forwarded.png");
});
