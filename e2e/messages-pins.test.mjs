// Saving, pinning and reminding from a message row, and the Pins tab.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, screenshotBothGrounds } from "./chat-journey.mjs";
import { clickBar, openMenu, sawToast, withConversation } from "./messages-journey.mjs";

const ctx = withConversation();

test("Save, Pin (counted on the Pins tab, unpinned there) and a reminder in one hour by M", async () => {
  const { session, devserver, token } = ctx;
  await clickBar(session, "m-standup", 'button[aria-label="Save for later"]');
  await sawToast(session, "Saved for later");
  await session.waitFor("return !!document.querySelector('#msg-m-standup [data-saved]')");

  await openMenu(session, "m-standup");
  await session.chord("p");
  await sawToast(session, "Pinned to this conversation");
  const count = await session.waitFor("return document.querySelector('.bv-tab .bv-tab-n')?.textContent");
  assert.equal(count, "1");

  await openMenu(session, "m-standup");
  await session.chord("m");
  await sawToast(session, "I'll remind you");
  const reminders = await fetch(`${devserver.base}${CHAT}/reminders`, { headers: { Authorization: `Bearer ${token}` } }).then((r) => r.json());
  assert.ok(JSON.stringify(reminders.data).includes("m-standup"));

  await session.click(await session.findXPath("//button[@role='tab'][contains(normalize-space(),'Pins')]"));
  await session.waitFor("return document.querySelectorAll('.bv-pin').length === 1");
  await screenshotBothGrounds(session, "e2e-messages-pins.png");
  await session.clickButton("Unpin", 20000, "//li[contains(@class,'bv-pin')]");
  await session.waitFor("return !document.querySelector('.bv-tab .bv-tab-n')");
  await session.clickButton("Messages");
});
