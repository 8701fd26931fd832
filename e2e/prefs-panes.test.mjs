// Preferences in the real program: each pane's change is one PATCH of its own
// field, overlapping saves end with screen and service agreeing, and the
// appearance comes back after a restart.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, openChat, requests, startChat } from "./chat-journey.mjs";
import { settled } from "./dialog-steps.mjs";

let devserver, driver, session, token;

before(async () => {
  ({ devserver, driver, token } = await startChat());
  session = await openChat(driver);
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

const PREFS = `${CHAT}/preferences`;

const row = (title) => `//div[contains(@class,'bv-pref-row')][.//span[normalize-space()=${JSON.stringify(title)}]]`;

async function openPrefs() {
  await session.chord("Control", ",");
  await session.waitFor("return !!document.querySelector('.bv-prefs-tab[data-active]')");
}

async function tab(key) {
  await press(`//button[contains(@class,'bv-prefs-tab')][@data-pane='${key}']`);
  await session.waitFor(`return document.querySelector('.bv-prefs-pane')?.dataset.pane === arguments[0] && !document.querySelector('.bv-pref-loading')`, {
    args: [key],
  });
}

/** Clicks what the XPath finds, scrolled into the pane's own scroll area, off the dialog's frame. */
const press = (xpath) =>
  settled(async () => {
    const element = await session.findXPath(xpath);
    await session.execute("arguments[0].scrollIntoView({ block: 'center' })", [{ "element-6066-11e4-a52e-4f735466cecf": element }]);
    return session.click(element);
  });

/** Chooses an option of a row's select as the select's own list would. */
const pick = (title, option) =>
  session.execute(
    `const r = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
     const select = r.querySelector('select');
     select.value = [...select.options].find((o) => o.textContent === arguments[1]).value;
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    [row(title), option],
  );
const flip = (title) => press(`${row(title)}//button[@role='switch']`);
const switchOn = (title) =>
  session.execute(
    `const r = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
     return r?.querySelector('[role=switch]')?.getAttribute('aria-checked') === 'true';`,
    [row(title)],
  );

const patches = async () => (await requests(devserver, PREFS)).filter((e) => e.method === "PATCH").map((e) => e.body);

async function held() {
  const r = await fetch(`${devserver.base}${PREFS}`, { headers: { Authorization: `Bearer ${token}` } });
  return (await r.json()).data;
}

test("each change in each pane sends one PATCH with only its field", async () => {
  await openPrefs();
  const steps = [
    ["availability", () => flip("Only notify me during working hours"), { availability: { workingHours: true } }],
    ["notifications", () => press("//label[.//span[normalize-space()='Nothing']]"), { notifications: { level: "nothing" } }],
    ["navigation", () => pick("Direct messages shown", "25"), { navigation: { dmCount: 25 } }],
    ["appearance", () => pick("Message density", "Compact"), { appearance: { density: "compact" } }],
    ["appearance", () => pick("Text size", "110%"), { appearance: { fontScale: 110 } }],
    ["appearance", () => flip("24-hour clock"), { appearance: { clock24: false } }],
    ["appearance", () => press("//button[@data-theme-tile='light']"), { appearance: { theme: "light" } }],
    ["messages", () => flip("Enter sends"), { messages: { enterSends: false } }],
    ["read", () => press("//label[.//span[normalize-space()='Start at the newest message']]"), { read: { openAt: "newest" } }],
  ];
  const want = [];
  for (const [pane, act, body] of steps) {
    await tab(pane);
    try {
      await act();
    } catch (e) {
      await session.screenshot(`e2e-prefs-failed-${pane}.png`);
      throw new Error(`${pane} ${JSON.stringify(body)}: ${e.message}`);
    }
    want.push(body);
    const sent = await (async () => {
      for (let i = 0; i < 100; i++) {
        const p = await patches();
        if (p.length >= want.length) return p;
        await new Promise((r) => setTimeout(r, 100));
      }
      return patches();
    })();
    assert.deepEqual(sent, want);
  }
  for (const pane of ["availability", "notifications", "navigation", "appearance", "messages", "read", "updates"]) {
    await tab(pane);
    await session.screenshot(`e2e-prefs-${pane}.png`);
  }
  const root = await session.execute(
    "const s = document.documentElement; return [s.dataset.density, s.style.getPropertyValue('--bv-scale'), s.dataset.theme];",
  );
  assert.deepEqual(root, ["compact", "1.1", "light"]);
});

test("a delayed first save flipped back: screen and service agree", async () => {
  await tab("messages");
  await devserver.control("/faults", { path: PREFS, method: "PATCH", times: 1, delayMs: 1500 });
  await flip("Show images in the conversation");
  await flip("Show images in the conversation");
  await new Promise((r) => setTimeout(r, 2500));
  const shown = await switchOn("Show images in the conversation");
  const service = (await held()).prefs.messages?.inlineMedia ?? true;
  assert.equal(shown, true);
  assert.equal(service, shown);
});

test("a failing save of one field while another saves flips only that one back", async () => {
  await tab("navigation");
  await devserver.control("/faults", { path: PREFS, method: "PATCH", times: 1, status: 500, body: { message: "Preferences are read-only just now." } });
  await flip("Show unreads at the top");
  await tab("messages");
  await flip("Turn emoticons into emoji");
  await session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes('Preferences are read-only just now.'))");
  await tab("navigation");
  assert.equal(await switchOn("Show unreads at the top"), false);
  await tab("messages");
  assert.equal(await switchOn("Turn emoticons into emoji"), false);
  const service = (await held()).prefs;
  assert.equal(service.navigation?.unreadsOnTop ?? false, false);
  assert.equal(service.messages?.emoticons, false);
});

test("after a restart the panes, theme, density, text size and clock show the saved values", async () => {
  await session.close();
  session = await openChat(driver);
  const root = await session.execute(
    "const s = document.documentElement; return [s.dataset.density, s.style.getPropertyValue('--bv-scale'), s.dataset.theme];",
  );
  assert.deepEqual(root, ["compact", "1.1", "light"]);
  await openPrefs();
  await tab("messages");
  assert.equal(await switchOn("Enter sends"), false);
  await tab("appearance");
  assert.equal(await switchOn("24-hour clock"), false);
  const preview = await session.execute("return document.querySelector('.bv-pref-preview').textContent");
  assert.match(preview, /1:30\s?PM/);
  await session.screenshot("e2e-prefs-restart.png");
});
