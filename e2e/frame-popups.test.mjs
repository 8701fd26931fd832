// The frame look of what the composer raises while typing in the real
// program, in both grounds: the people offered after "@", the commands after
// "/", the sum offered before "=", and the time list of the schedule dialog.
import assert from "node:assert/strict";
import { test } from "node:test";

import { dismissToasts, typeDraft } from "./chat-journey.mjs";
import { settled } from "./dialog-steps.mjs";
import { raisedShots } from "./frame-page.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation();
const NONE = { light: [], dark: [] };
const FIELD = ".bv-main .bv-composer-input";
const absent = (css) => `return !document.querySelector(${JSON.stringify(css)})`;

// The composer's bracketed popups that scroll themselves: their brackets,
// set over the border, overflow them into scroll bars both ways and ride off
// their corners with the rows.
const SCROLLING_POPUPS = `
  return [...document.querySelectorAll(".bv-composer-wrap > [data-hud=panel]")]
    .filter((p) => [getComputedStyle(p).overflowX, getComputedStyle(p).overflowY].some((o) => o === "auto" || o === "scroll"))
    .map((p) => p.className + " scrolls under its brackets");`;

// The open time list: whether its layer stacks above the dialog's (the list
// holds the pointer while open, so hit tests see through the dialog), and
// whether it keeps to its 260 px cap.
const LIST_SHOWN = `
  const layer = (el) => {
    while (el.parentElement !== document.body) el = el.parentElement;
    return Number(getComputedStyle(el).zIndex) || 0;
  };
  const list = document.querySelector("[data-slot=select-content]");
  return { above: layer(list) > layer(document.querySelector("[role=dialog]")), capped: list.getBoundingClientRect().height <= 260.5 };`;

/** Empties the composer as a person would: select all, delete. */
async function clearComposer(session) {
  await session.click(await session.find(FIELD));
  await session.chord("Control", "a");
  await session.chord("Backspace");
  await session.waitFor(`return document.querySelector(${JSON.stringify(FIELD)})?.textContent === ''`, { timeout: 20000 });
}

/** Opens what typing `text` into an empty composer raises, and waits for `shown` to answer truthy. */
const typed = (session, text, shown) => async () => {
  await clearComposer(session);
  await typeDraft(session, text);
  return session.waitFor(shown);
};

test("the people offered after '@'", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  let names;
  const open = typed(session, "@", "return [...document.querySelectorAll('.bv-mention-option .bv-mention-name')].map((n) => n.textContent).join(',')");
  const faults = await raisedShots(session, "popup-mentions", async () => (names = await open()), absent(".bv-mention-popup"));
  assert.deepEqual(faults, NONE);
  assert.match(names, /Ben Okafor/);
  await clearComposer(session);
});

test("the commands offered after '/'", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  let names;
  const scrolling = [];
  const open = typed(session, "/", "return [...document.querySelectorAll('.bv-command-option .bv-command-name')].map((n) => n.textContent).join(',')");
  const list = async () => {
    names = await open();
    scrolling.push(...(await session.execute(SCROLLING_POPUPS)));
  };
  const faults = await raisedShots(session, "popup-commands", list, absent(".bv-command-popup"));
  assert.deepEqual(faults, NONE);
  assert.match(names, /^\/velmo,\/topic,/);
  assert.deepEqual(scrolling, []);
  await clearComposer(session);
});

test("the sum offered before '='", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  let offered;
  const open = typed(session, "Crates 12 x 4 =", "return document.querySelector('.bv-main .bv-calc-popup')?.textContent");
  const faults = await raisedShots(session, "popup-calc", async () => (offered = await open()), absent(".bv-calc-popup"));
  assert.deepEqual(faults, NONE);
  assert.equal(offered, "= 48Tab");
  await clearComposer(session);
});

test("the time list of the schedule dialog", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  await typeDraft(session, "Standup notes later");
  await settled(async () => session.click(await session.find(".bv-main button[aria-label='Schedule message']")));
  await settled(async () => session.click(await session.findXPath("//*[@role='menuitem'][normalize-space()='Custom time…']")));
  await session.waitForDialog("dialog");

  const shown = [];
  const list = async () => {
    await settled(async () => session.click(await session.find("[role=dialog] [role=combobox]")));
    await session.waitFor("return document.querySelectorAll('[data-slot=select-content] [role=option]').length === 48");
    shown.push(await session.execute(LIST_SHOWN));
  };
  const faults = await raisedShots(session, "select", list, absent("[data-slot=select-content]"));
  assert.deepEqual(faults, NONE);
  // Over the dialog and no taller than its own cap, in both grounds.
  assert.deepEqual(shown, [
    { above: true, capped: true },
    { above: true, capped: true },
  ]);
  // The list closed alone: the dialog is still there to close.
  await session.chord("Escape");
  await session.waitFor(absent("[role=dialog]"));
  await clearComposer(session);
});
