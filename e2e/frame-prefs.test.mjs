// The frame look of Preferences in the real program: the Notifications,
// Appearance and Updates tabs in both grounds, and the update's toast, which
// comes while Preferences is open, keeping clear of its head and close button.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { TOAST_COVERS, dismissToasts, framesPassed, openChat, openRow, startChat, toastShown } from "./chat-journey.mjs";
import { settled } from "./dialog-steps.mjs";
import { TOAST_AND_HEAD, frameShots, showGround } from "./frame-page.mjs";

let parts, session;

before(async () => {
  parts = await startChat();
  // A release newer than the program, whatever the stand-in's own feed offers.
  await parts.devserver.control("/release", { version: "9.1.0", notes: "Faster start" });
  session = await openChat(parts.driver);
  // A conversation open: its header is among what the toasts keep clear of.
  await openRow(session, "c-general");
});

after(async () => {
  await session?.close();
  parts?.driver.stop();
  parts?.devserver.stop();
});

async function openPrefs() {
  await session.chord("Control", ",");
  await session.waitFor("return !!document.querySelector('.bv-prefs-tab[data-active]')");
}

async function tab(key) {
  await settled(async () => session.click(await session.find(`button.bv-prefs-tab[data-pane='${key}']`)));
  await session.waitFor("return document.querySelector('.bv-prefs-pane')?.dataset.pane === arguments[0] && !document.querySelector('.bv-pref-loading')", {
    args: [key],
  });
}

test("the update's toast over Preferences starts below its head; the close button stays reachable", async () => {
  await showGround(session, "dark");
  await openPrefs();
  await toastShown(session, "Velmo 9.1.0 is ready");
  // The toast settles where its host puts it once the dialog has opened:
  // below the dialog's head, covering none of its controls nor the conversation's.
  const placed = await session.waitFor(
    `const r = (() => { ${TOAST_AND_HEAD} })(); const c = (() => { ${TOAST_COVERS} })();
     return r.toastTop > r.headBottom && c?.covered.length === 0 && r;`,
    { args: [""] },
  );
  assert.ok(placed.toastLeft < 1070, "the toast reaches over the dialog, so its place matters");
  assert.equal(placed.closeReached, true);
  await session.screenshot("e2e-frame-dark-prefs-toast.png");
  // The close button works with the toast still there.
  await session.click(await session.find(".bv-ui-dialog-x"));
  await session.waitFor("return !document.querySelector('[role=dialog]')");
  // Closed, the toasts keep clear of the conversation's header and tabs.
  await framesPassed(session);
  const back = await session.waitFor(
    `return (() => { ${TOAST_COVERS} })() ?? (document.querySelector("[data-sonner-toast][data-mounted=true]") ? null : "gone");`,
    { args: [""] },
  );
  if (back !== "gone") assert.deepEqual(back.covered, []);
  await dismissToasts(session);
});

test("Preferences' measures: a 230 px tab column clear of the pane, and 64 px palette swatches", async () => {
  if (!(await session.execute("return !!document.querySelector('.bv-prefs')"))) await openPrefs();
  await tab("appearance");
  await session.waitForDialog("dialog");
  const m = await session.execute(`
    const tabs = document.querySelector(".bv-prefs-tabs").getBoundingClientRect();
    const pane = document.querySelector(".bv-prefs-pane").getBoundingClientRect();
    const title = document.querySelector(".bv-prefs-pane-title").getBoundingClientRect();
    const swatches = [...document.querySelectorAll(".bv-theme-swatch")].map((s) => s.getBoundingClientRect().height);
    return { tabs: tabs.width, gap: pane.left - tabs.right, titleGap: title.left - tabs.right, swatches };`);
  assert.equal(Math.round(m.tabs), 230);
  assert.ok(m.gap >= 18, `the pane starts ${m.gap} px after the tab column's divider`);
  assert.ok(m.titleGap >= 18, `the pane's title starts ${m.titleGap} px after the divider`);
  assert.ok(m.swatches.length >= 8);
  assert.deepEqual([...new Set(m.swatches.map(Math.round))], [64]);
});

test("the notification levels are one radio group whose marks are not checkboxes'", async () => {
  if (!(await session.execute("return !!document.querySelector('.bv-prefs')"))) await openPrefs();
  await tab("notifications");
  const levels = await session.execute(`
    const group = [...document.querySelectorAll("[role=radiogroup]")].find((g) => g.getAttribute("aria-label") === "Notify me about");
    const radios = [...group.querySelectorAll("[role=radio]")];
    const box = document.querySelector(".bv-prefs-pane [data-slot=checkbox]");
    const mark = (el) => { const b = getComputedStyle(el, "::before"); return b.content === "none" ? "none" : b.transform; };
    return {
      names: radios.map((r) => document.querySelector("label[for='" + r.id + "']")?.textContent),
      checked: radios.filter((r) => r.getAttribute("aria-checked") === "true").length,
      radioMarks: [...new Set(radios.map(mark))],
      checkboxMark: mark(box),
    };`);
  assert.deepEqual(levels.names, ["All new messages", "Direct messages, mentions & keywords", "Nothing"]);
  assert.equal(levels.checked, 1);
  assert.equal(levels.radioMarks.length, 1);
  assert.notEqual(levels.radioMarks[0], "none");
  assert.notEqual(levels.radioMarks[0], levels.checkboxMark);
});

for (const [key, name] of [
  ["notifications", "prefs-notifications"],
  ["appearance", "prefs-appearance"],
  ["updates", "prefs-updates"],
]) {
  test(`Preferences, ${key}: both grounds, square everywhere`, async () => {
    if (!(await session.execute("return !!document.querySelector('.bv-prefs')"))) await openPrefs();
    await tab(key);
    await dismissToasts(session);
    const rounded = await frameShots(session, name);
    assert.deepEqual(rounded, { light: [], dark: [] });
  });
}
