// Preferences in the real program: each pane's change is one PATCH of its own
// field, overlapping saves end with screen and service agreeing, and the
// appearance comes back after a restart.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, openChat, requests, startChat } from "./chat-journey.mjs";
import { waitUntil } from "./harness.mjs";
import {
  flip as flipRow,
  heldPrefs,
  openPrefs as prefsOpen,
  patchHeldPrefs,
  pickOption,
  prefTab,
  press as pressIn,
  shownOption,
  switchOn as rowSwitchOn,
} from "./prefs-steps.mjs";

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

const openPrefs = () => prefsOpen(session);
const tab = (key) => prefTab(session, key);
const press = (xpath) => pressIn(session, xpath);
const pick = (title, option) => pickOption(session, title, option);
const flip = (title) => flipRow(session, title);
const switchOn = (title) => rowSwitchOn(session, title);

/** The label of the checked radio of a pane's list. */
const radioChosen = (label) =>
  session.execute(
    `const group = [...document.querySelectorAll('[role=radiogroup]')].find((g) => g.getAttribute('aria-label') === arguments[0]);
     return group?.querySelector('[role=radio][aria-checked=true]')?.parentElement.querySelector('label span')?.textContent ?? null;`,
    [label],
  );

const patches = async () => (await requests(devserver, PREFS)).filter((e) => e.method === "PATCH").map((e) => e.body);

const held = () => heldPrefs(devserver, PREFS, token);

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
  const root = await session.execute(
    "const s = document.documentElement; return [s.dataset.density, s.style.getPropertyValue('--bv-scale'), s.dataset.theme];",
  );
  assert.deepEqual(root, ["compact", "1.1", "light"]);
});

test("a delayed first save flipped back: screen and service agree", async () => {
  await tab("messages");
  // Meanwhile Ana changes the names on another computer. The delayed first
  // answer is the record from before that; the answer to the second save
  // carries it, so the page shows it once it has taken that answer.
  const record = await held();
  const names = (await shownOption(session, "Names")) === "First names" ? "full" : "first";
  await patchHeldPrefs(devserver, PREFS, token, { messages: { names } });
  const before = (await patches()).length;
  const firstAnswer = { ...record, prefs: { ...record.prefs, messages: { ...record.prefs.messages, inlineMedia: false } } };
  await devserver.control("/faults", { path: PREFS, method: "PATCH", times: 1, delayMs: 1500, status: 200, body: { data: firstAnswer } });
  await flip("Show images in the conversation");
  await flip("Show images in the conversation");
  // The second save waits for the first: both at the stand-in, in order.
  let sent;
  await waitUntil(async () => (sent = (await patches()).slice(before)).length >= 2, { timeout: 30000, what: "both saves" });
  assert.deepEqual(sent, [{ messages: { inlineMedia: false } }, { messages: { inlineMedia: true } }]);
  const namesShown = names === "first" ? "First names" : "Full names";
  await waitUntil(async () => (await shownOption(session, "Names")) === namesShown, { timeout: 30000, what: "the second save's answer taken" });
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

test("an empty Add in My keywords sends nothing; a keyword shows as typed; a refused save that says nothing shows the pane's words", async () => {
  await tab("notifications");
  const before = (await patches()).length;
  await press("//button[normalize-space()='Add']");
  await session.type(await session.find("input[aria-label=Keywords]"), "Release\uE007");
  let sent;
  for (const end = Date.now() + 20000; ; ) {
    sent = (await patches()).slice(before);
    if (sent.length > 0 || Date.now() > end) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal(sent.length, 1, JSON.stringify(sent));
  assert.equal(sent[0].notifications.keywords.at(-1), "Release");
  // What the badge shows, as drawn (innerText takes the style's text transform).
  const badge = await session.waitFor(
    "return [...document.querySelectorAll('.bv-pref-keyword')].map((b) => b.innerText).find((t) => /release/i.test(t))",
  );
  assert.match(badge, /^Release/);
  await session.screenshot("e2e-prefs-keywords.png");

  const was = await radioChosen("Notify me about");
  const other = was === "All new messages" ? "Nothing" : "All new messages";
  // The service refuses without a message of its own.
  await devserver.control("/faults", { path: PREFS, method: "PATCH", times: 1, status: 500, body: { error: "INTERNAL" } });
  await press(`//label[.//span[normalize-space()='${other}']]`);
  await session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes('That did not save.'))");
  assert.equal(await radioChosen("Notify me about"), was);
});

test("after a restart the panes, theme, density, text size and clock show the saved values", async () => {
  await session.close();
  session = await openChat(driver);
  const root = await session.execute(
    "const s = document.documentElement; return [s.dataset.density, s.style.getPropertyValue('--bv-scale'), s.dataset.theme];",
  );
  assert.deepEqual(root, ["compact", "1.1", "light"]);
  await openPrefs();
  await tab("availability");
  assert.equal(await switchOn("Only notify me during working hours"), true);
  await tab("notifications");
  assert.equal(await radioChosen("Notify me about"), "Nothing");
  await tab("navigation");
  assert.equal(await shownOption(session, "Direct messages shown"), "25");
  await tab("read");
  assert.equal(await radioChosen("When I open a conversation"), "Start at the newest message");
  await tab("messages");
  assert.equal(await switchOn("Enter sends"), false);
  await tab("appearance");
  assert.equal(await shownOption(session, "Message density"), "Compact");
  assert.equal(await shownOption(session, "Text size"), "110%");
  assert.equal(await switchOn("24-hour clock"), false);
  const preview = await session.execute("return document.querySelector('.bv-pref-preview').textContent");
  assert.match(preview, /1:30\s?PM/);
  await session.screenshot("e2e-prefs-restart.png");
});
