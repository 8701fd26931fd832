// What the composer offers while typing, in the real web view against the
// seeded stand-in: people with their faces after "@", slash commands with
// their keys, a sum taken with Tab, and a message scheduled for a time
// picked in the dialog.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { pickLaterHalfHour } from "./chat-journey.mjs";
import { KEY, WS, chord, openConversation, startComposerPage } from "./composer-page.mjs";

const TAB = "\uE004";
const BACKSPACE = "\uE003";
const CHAT = `/api/workspaces/${WS}/chat`;

let page, session;

before(async () => {
  page = await startComposerPage();
  session = page.session;
});

after(async () => {
  await page?.stop();
});

const fieldValue = () => session.execute(`return document.querySelector(".bv-composer-input").textContent;`);

/** Empties the field as a person would: select all, delete. */
async function clearField() {
  await chord(session, KEY.control, "a");
  await chord(session, BACKSPACE);
  await session.waitFor(`return document.querySelector(".bv-composer-input").textContent === "";`);
}

/** Opens #general with an empty field: the draft of the test before may have reached the cache before its clearing did. */
async function openEmpty() {
  const field = await openConversation(page);
  if ((await fieldValue()) !== "") await clearField();
  return field;
}

test("the mention list shows each person's face", async () => {
  const field = await openEmpty();
  await session.type(field, "@B");
  const faces = await session.waitFor(`
    const faces = [...document.querySelectorAll(".bv-mention-option .bv-face")];
    return faces.length > 0 && faces.map((f) => ({ title: f.title, width: f.getBoundingClientRect().width }));`);
  assert.ok(faces.some((f) => f.title.startsWith("Ben Okafor")), JSON.stringify(faces));
  assert.ok(faces.every((f) => Math.round(f.width) === 20), JSON.stringify(faces));
  await session.screenshot("composer-mentions.png");
  await chord(session, "\uE00C");
  await clearField();
});

test("slash commands: the list, Tab to fill, Enter to run", async () => {
  const field = await openEmpty();
  await session.type(field, "/");
  const listed = await session.waitFor(`
    const list = document.querySelector("[role=listbox][aria-label=Commands]");
    return list && [...list.querySelectorAll(".bv-command-name")].map((n) => n.textContent);`);
  assert.deepEqual(listed.slice(0, 3), ["/mute", "/unmute", "/away"]);
  await session.screenshot("composer-commands.png");

  await session.type(field, "mu");
  await session.waitFor(`return document.querySelectorAll(".bv-command-option").length === 1;`);
  await chord(session, TAB);
  assert.equal(await fieldValue(), "/mute ");
  await clearField();

  await session.type(field, "/mute");
  await chord(session, KEY.enter);
  await session.waitFor(`return document.body.textContent.includes("Muted");`, { timeout: 15000 });
  assert.equal(await fieldValue(), "");
  const patched = await page.devserver.control(`/requests?prefix=${encodeURIComponent(`${CHAT}/channels/c-general/notifications`)}`);
  assert.deepEqual(
    patched.map((r) => [r.method, r.status]),
    [["PATCH", 200]],
  );
  // No message went out for the command.
  const posted = await page.devserver.control(`/requests?prefix=${encodeURIComponent(`${CHAT}/channels/c-general/messages`)}`);
  assert.equal(posted.filter((r) => r.method === "POST").length, 0);
});

test("a sum typed before '=' is offered and Tab puts it in", async () => {
  const field = await openEmpty();
  await session.type(field, "I paid 12 x 3 =");
  const offered = await session.waitFor(`return document.querySelector(".bv-calc-popup")?.textContent;`);
  assert.equal(offered, "= 36Tab");
  await session.screenshot("composer-calculator.png");
  await chord(session, TAB);
  assert.equal(await fieldValue(), "I paid 12 x 3 = 36");
  assert.equal(await session.execute(`return !!document.querySelector(".bv-calc-popup");`), false);
  await clearField();
});

test("a custom time from the schedule menu schedules the message", async () => {
  const field = await openEmpty();
  await session.type(field, "standup notes later");
  await session.click(await session.find("button[aria-label='Schedule message']"));
  await session.click(await session.findXPath(`//*[@role="menuitem"][normalize-space()="Custom time…"]`));
  await session.waitForDialog("dialog");
  const title = await session.execute(`return document.querySelector("[role=dialog] h2")?.textContent;`);
  assert.equal(title, "Schedule message");
  // Half an hour after the offered time, when the day still has one.
  await pickLaterHalfHour(session);
  await session.screenshot("composer-custom-time.png");

  await session.clickButton("Schedule message", 20000, `//*[@role="dialog"]`);
  await session.waitFor(`return !document.querySelector("[role=dialog]") && document.body.textContent.includes("Scheduled for");`, {
    timeout: 15000,
  });
  assert.equal(await fieldValue(), "");
  const held = await fetch(`${page.devserver.base}${CHAT}/scheduled`, { headers: { Authorization: `Bearer ${page.token}` } });
  const entries = (await held.json()).data.filter((s) => s.channelId === "c-general");
  assert.deepEqual(
    entries.map((s) => s.body),
    ["standup notes later"],
  );
  assert.ok(Date.parse(entries[0].sendAt) - Date.now() > 60_000, entries[0].sendAt);
  const scheduled = await page.devserver.control(`/requests?prefix=${encodeURIComponent(`${CHAT}/channels/c-general/scheduled`)}`);
  assert.deepEqual(
    scheduled.map((r) => [r.method, r.status]),
    [["POST", 200]],
  );
});
