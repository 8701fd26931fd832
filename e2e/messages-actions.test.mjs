// Acting on messages in the real program: the hover bar, the menu and its
// keys, the edit box and its history, links, marking unread and deleting.
import assert from "node:assert/strict";
import { test } from "node:test";

import { openRow, row, screenshotBothGrounds } from "./chat-journey.mjs";
import { clickBar, openMenu, sawToast, withConversation } from "./messages-journey.mjs";

const ctx = withConversation();

test("a quick reaction from the bar is marked as the user's own", async () => {
  const { session } = ctx;
  await clickBar(session, "m-standup", 'button[aria-label^="React with"]');
  await session.waitFor("return !!document.querySelector('#msg-m-standup .bv-reaction[data-mine]')");
});

test("Edit by its key, the edited mark and the history listing the old text", async () => {
  const { session } = ctx;
  await openMenu(session, "m-welcome");
  const items = await session.execute("return [...document.querySelectorAll('.bv-msg-menu [role=menuitem]')].map((i) => i.textContent.trim())");
  assert.match(items[0], /^Edit message/);
  assert.ok(items.some((t) => /^Copy message\s*Ctrl\+C$/.test(t)), items.join(" | "));
  await session.chord("e");
  const box = await session.find('#msg-m-welcome textarea[aria-label="Edit message"]');
  await session.type(box, " Glad you're here.");
  await session.chord("Enter");
  await session.waitFor("return document.querySelector('#msg-m-welcome .bv-msg-body')?.textContent.includes('Glad you')");
  await session.click(await session.find('#msg-m-welcome button[aria-label="Edit history"]'));
  const history = await session.waitFor("const h = document.querySelector('.bv-edit-history li'); return h && h.textContent;");
  assert.match(history, /Welcome to the Harbour Crew workspace, everyone!/);
  await session.chord("Escape");
});

test("Copy link in message, Copy link and Copy message report their copies", async () => {
  const { session } = ctx;
  await openMenu(session, "m-link");
  await session.click(await session.findXPath("//*[@role='menuitem'][contains(normalize-space(),'Copy link in message')]"));
  await sawToast(session, "Link copied");
  await openMenu(session, "m-standup");
  await session.chord("l");
  await sawToast(session, "Link to message copied");
  await openMenu(session, "m-standup");
  await session.chord("Control", "c");
  await sawToast(session, "Message copied");
  await screenshotBothGrounds(session, "e2e-messages-actions.png");
});

test("Mark unread holds the conversation unread after another opens, and Delete goes through the alert", async () => {
  const { session } = ctx;
  await openMenu(session, "m-poll");
  await session.chord("u");
  await sawToast(session, "Marked unread");
  await openRow(session, "c-design");
  await session.waitFor(`return document.querySelector('.bv-sidebar .bv-row[data-conversation="c-general"]')?.hasAttribute('data-unread')`);
  await openRow(session, "c-general");
  await session.waitFor("return !!document.getElementById('msg-m-welcome')");

  await openMenu(session, "m-welcome");
  await session.chord("Backspace");
  await session.waitForDialog();
  await session.clickButton("Delete", 20000, "//*[@role='alertdialog']");
  await sawToast(session, "Message deleted");
  await session.waitFor(
    "return !document.querySelector('#msg-m-welcome') || document.querySelector('#msg-m-welcome').textContent.includes('This message was deleted.')",
  );
  assert.ok((await row(session, "c-general")) !== undefined);
});
