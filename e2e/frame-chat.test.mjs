// The frame look of what rises over the real conversation, in both grounds:
// the switcher, the shortcuts sheet, a message's menu with its sub-menu open,
// and the composer's emoji popover.
import assert from "node:assert/strict";
import { test } from "node:test";

import { dismissToasts } from "./chat-journey.mjs";
import { settled } from "./dialog-steps.mjs";
import { raisedShots } from "./frame-page.mjs";
import { openMenu, withConversation } from "./messages-journey.mjs";

const ctx = withConversation();
const NONE = { light: [], dark: [] };
const noDialog = "return !document.querySelector('[role=dialog]')";

test("the switcher and the shortcuts sheet", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  const switcher = async () => {
    await session.chord("Control", "k");
    await session.waitForDialog("dialog");
    await session.type(await session.find(".bv-switcher input"), "de");
    await session.waitFor("return [...document.querySelectorAll('.bv-switcher [cmdk-item]')].some((i) => /design/.test(i.textContent))");
  };
  assert.deepEqual(await raisedShots(session, "switcher", switcher, noDialog), NONE);

  const sheet = async () => {
    await session.chord("Control", "/");
    await session.waitForDialog("dialog");
  };
  assert.deepEqual(await raisedShots(session, "shortcuts", sheet, noDialog), NONE);
});

test("a message's menu with its reminder sub-menu open", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  const menu = async () => {
    await openMenu(session, "m-welcome");
    await settled(async () => session.hover(await session.findXPath("//*[@data-slot='dropdown-menu-sub-trigger'][contains(normalize-space(),'Remind me about this')]")));
    await session.waitFor("return !!document.querySelector('[data-slot=dropdown-menu-sub-content] [role=menuitem]')");
  };
  const closed = "return !document.querySelector('.bv-msg-menu')";
  assert.deepEqual(await raisedShots(session, "message-menu", menu, closed), NONE);
});

test("the composer's emoji popover", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  const popover = async () => {
    await settled(async () => session.click(await session.find(".bv-main .bv-composer button[aria-label=Emoji]")));
    await session.waitFor("return !!document.querySelector('.bv-emoji-picker')");
  };
  assert.deepEqual(await raisedShots(session, "emoji-popover", popover, "return !document.querySelector('.bv-emoji-picker')"), NONE);
});
