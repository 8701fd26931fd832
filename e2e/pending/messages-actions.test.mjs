// Acting on messages in the real program: the hover bar, the menu and its
// keys, the edit box and its history, saving, pinning, reminders, links,
// marking unread and deleting.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { openChat, openRow, row, startChat } from "../chat-journey.mjs";

let devserver, driver, session, token;

before(async () => {
  ({ devserver, driver, token } = await startChat());
  session = await openChat(driver);
  await openRow(session, "c-general");
  await session.waitFor("return !!document.getElementById('msg-m-welcome')", { timeout: 30000 });
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

const api = (p) => fetch(devserver.base + "/api" + p, { headers: { Authorization: `Bearer ${token}` } }).then((r) => r.json());
const sawToast = (text) => session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes(arguments[0]))", { args: [text] });

async function hoverRow(id) {
  const row = await session.find(`#msg-${id}`);
  await session.execute(`document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;`, [`msg-${id}`]);
  await session.hover(row);
  await session.waitFor(`return !!document.querySelector('#msg-${id} .bv-msg-actions')`);
}

async function openMenu(id) {
  await hoverRow(id);
  await session.click(await session.find(`#msg-${id} button[aria-label="More actions"]`));
  await session.waitFor("return !!document.querySelector('.bv-msg-menu')");
}

test("a quick reaction from the bar is marked as the user's own", async () => {
  await hoverRow("m-standup");
  await session.click(await session.find('#msg-m-standup .bv-msg-actions button[aria-label^="React with"]'));
  await session.waitFor("return !!document.querySelector('#msg-m-standup .bv-reaction[data-mine]')");
});

test("Edit by its key, the edited mark and the history listing the old text", async () => {
  await openMenu("m-welcome");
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

test("Save, Pin (counted on the Pins tab, unpinned there) and a reminder in one hour by M", async () => {
  await hoverRow("m-standup");
  await session.click(await session.find('#msg-m-standup button[aria-label="Save for later"]'));
  await sawToast("Saved for later");
  await session.waitFor("return !!document.querySelector('#msg-m-standup [data-saved]')");

  await openMenu("m-standup");
  await session.chord("p");
  await sawToast("Pinned to this conversation");
  const count = await session.waitFor("return document.querySelector('.bv-tab .bv-tab-n')?.textContent");
  assert.equal(count, "1");

  await openMenu("m-standup");
  await session.chord("m");
  await sawToast("I'll remind you");
  const reminders = await api(`/workspaces/ws-harbour/chat/reminders`);
  assert.ok(JSON.stringify(reminders.data).includes("m-standup"));

  await session.click(await session.findXPath("//button[@role='tab'][contains(normalize-space(),'Pins')]"));
  await session.waitFor("return document.querySelectorAll('.bv-pin').length === 1");
  await session.screenshot("e2e-messages-pins.png");
  await session.clickButton("Unpin", 20000, "//li[contains(@class,'bv-pin')]");
  await session.waitFor("return !document.querySelector('.bv-tab .bv-tab-n')");
  await session.clickButton("Messages");
});

test("Copy link and Copy message report their copies", async () => {
  await openMenu("m-link");
  await session.click(await session.findXPath("//*[@role='menuitem'][contains(normalize-space(),'Copy link in message')]"));
  await sawToast("Link copied");
  await openMenu("m-standup");
  await session.chord("l");
  await sawToast("Link to message copied");
  await openMenu("m-standup");
  await session.chord("Control", "c");
  await sawToast("Message copied");
  await session.screenshot("e2e-messages-actions.png");
});

test("Mark unread holds the conversation unread after another opens, and Delete goes through the alert", async () => {
  await openMenu("m-poll");
  await session.chord("u");
  await sawToast("Marked unread");
  await openRow(session, "c-design");
  await session.waitFor(`return document.querySelector('.bv-sidebar .bv-row[data-conversation="c-general"]')?.hasAttribute('data-unread')`);
  await openRow(session, "c-general");
  await session.waitFor("return !!document.getElementById('msg-m-welcome')");

  await openMenu("m-welcome");
  await session.chord("Backspace");
  await session.waitForDialog();
  await session.clickButton("Delete", 20000, "//*[@role='alertdialog']");
  await sawToast("Message deleted");
  await session.waitFor("return !document.querySelector('#msg-m-welcome') || document.querySelector('#msg-m-welcome').textContent.includes('This message was deleted.')");
  assert.ok((await row(session, "c-general")) !== undefined);
});
