// Pause and status in the real program: the bell's pause as others see it,
// a status set from its dialog, and another person's status that ends by
// itself while shown.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, accountItem, as, openChat, openRow, startChat } from "./chat-journey.mjs";

let devserver, driver, session, benToken;

before(async () => {
  ({ devserver, driver } = await startChat());
  session = await openChat(driver);
  benToken = (await devserver.control("/sign-in", { email: "ben@velmo.test" })).token;
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

/** Ana as Ben's token reads her from the REST API. */
async function anaForBen() {
  const r = await fetch(`${devserver.base}${CHAT}/people/u-ana`, { headers: { Authorization: `Bearer ${benToken}` } });
  return (await r.json()).data;
}

test("Pause for 1 hour from the bell: its label, and Ben sees Ana in dnd", async () => {
  await session.click(await session.find("button.bv-bell"));
  await session.click(await session.findXPath("//*[@role='menuitem'][normalize-space()='Pause for 1 hour']"));
  const label = await session.waitFor(
    "const l = document.querySelector('button.bv-bell')?.getAttribute('aria-label'); return l?.startsWith('Notifications paused until') ? l : null;",
  );
  assert.match(label, /^Notifications paused until \d{1,2}:\d\d/);
  assert.equal((await anaForBen()).status, "dnd");
});

test("the status dialog opens with the focus in its text field: typing at once writes the status", async () => {
  await accountItem(session, "Set a status");
  await session.waitForDialog("dialog");
  assert.equal(await session.execute("return document.activeElement?.getAttribute('placeholder')"), "What's your status?");
  await session.chord("H");
  await session.chord("i");
  assert.equal(await session.execute("return document.querySelector('.bv-status-dialog input[aria-label=Status]').value"), "Hi");
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('.bv-status-dialog')");
});

test("In a meeting from the status dialog: the toast, the corner emoji, and Ben sees it with its end", async () => {
  await accountItem(session, "Set a status");
  await session.waitFor("return !!document.querySelector('.bv-status-dialog')");
  const preset = "//button[contains(@class,'bv-status-preset')][.//span[normalize-space()='In a meeting']]";
  for (const end = Date.now() + 20000; ; ) {
    try {
      await session.click(await session.findXPath(preset));
      break;
    } catch (e) {
      // The dialog still moves in.
      if (!/not interactable|click intercepted/.test(e.message) || Date.now() > end) throw e;
      await new Promise((r) => setTimeout(r, 250));
    }
  }
  await session.screenshot("e2e-status-dialog.png");
  await session.clickButton("Save");
  await session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes('Status set'))");
  await session.waitFor("return !document.querySelector('.bv-status-dialog')");
  await session.waitFor("return !!document.querySelector('button.bv-me .bv-status-corner')");
  // The account menu shows the status with its emoji drawn, not its token.
  await session.click(await session.find("button.bv-me"));
  const item = await session.waitFor(
    `const i = [...document.querySelectorAll('.bv-account-menu [role=menuitem]')].find((m) => m.textContent.includes('In a meeting'));
     return i && { text: i.textContent, drawn: !!i.querySelector('.bv-me-emoji .bv-brask-emoji') };`,
  );
  assert.doesNotMatch(item.text, /:bv-/);
  assert.equal(item.drawn, true);
  await session.screenshot("e2e-status-account-menu.png");
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('.bv-account-menu')");
  const custom = (await anaForBen()).custom;
  assert.equal(custom.text, "In a meeting");
  assert.equal(custom.emoji, ":bv-meeting:");
  const left = Date.parse(custom.until) - Date.now();
  assert.ok(left > 55 * 60_000 && left <= 61 * 60_000, `until ${custom.until}`);
});

test("Ben's status with an end 10 s ahead shows beside his name and in the DM header, then goes by itself", async () => {
  await openRow(session, "d-ana-ben");
  const until = new Date(Date.now() + 10_000).toISOString();
  await as(devserver, "u-ben", "status", { custom: { emoji: "🚲", text: "Cycling in", until } });
  // Read as the badge comes (the status lasts only seconds): the row with it
  // is as tall as every other row of the sidebar.
  const heights = await session.waitFor(
    `return !!document.querySelector('.bv-row[data-conversation="d-ana-ben"] .bv-status-badge') &&
       [...document.querySelectorAll('.bv-sidebar .bv-row[data-conversation]')].map((r) => [r.dataset.conversation, r.getBoundingClientRect().height]);`,
  );
  const line = await session.waitFor("return document.querySelector('.bv-conv-head .bv-status-line')?.textContent || null");
  assert.match(line, /Cycling in\s*until \d{1,2}:\d\d/);
  assert.equal(heights.find(([id]) => id === "d-ana-ben")[1], 30);
  assert.deepEqual([...new Set(heights.map(([, h]) => h))], [30]);
  await session.screenshot("e2e-status-other.png");
  await session.waitFor(
    "return !document.querySelector('.bv-status-line') && !document.querySelector('.bv-row[data-conversation=\"d-ana-ben\"] .bv-status-badge')",
    { timeout: 20000 },
  );
});
