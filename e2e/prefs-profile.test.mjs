// The profile's time zone set to "Not set", keywords and the notification
// sound in Preferences, and every pane of Preferences in both palettes, in the
// real program as Ana.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, accountItem, requests, screenshotBothGrounds, toastShown, withChat } from "./chat-journey.mjs";
import { dialogGone, restAs, settled } from "./dialog-steps.mjs";
import { openPrefs, pickOption, prefTab, press, pressEditProfile, shownOption } from "./prefs-steps.mjs";

let devserver, driver, session;
withChat((started) => ({ devserver, driver, session } = started));

const PREFS = `${CHAT}/preferences`;
const patches = async () => (await requests(devserver, PREFS)).filter((e) => e.method === "PATCH").map((e) => e.body);

/** Waits until the stand-in has logged `count` PATCHes of the preferences; answers them. */
async function patchesUntil(count) {
  for (let i = 0; i < 150; i++) {
    const sent = await patches();
    if (sent.length >= count) return sent;
    await new Promise((r) => setTimeout(r, 100));
  }
  return patches();
}

async function openEditProfile() {
  await accountItem(session, "Profile");
  await pressEditProfile(session);
}

const shownZone = () => session.execute("return document.querySelector('#bv-profile-timezone').value");

/** Runs a journey's steps; on a failure, keeps what the screen showed. */
async function shown(name, steps) {
  try {
    await steps();
  } catch (e) {
    await session.screenshot(`e2e-prefs-profile-failed-${name}.png`).catch(() => {});
    throw e;
  }
}

test("Not set in the profile: the service holds null, no 'none' is sent, the field shows the system zone", () => shown("zone", async () => {
  await openEditProfile();
  assert.equal(await shownZone(), "Europe/Stockholm");
  await session.execute(
    `const select = document.querySelector('#bv-profile-timezone');
     select.value = 'none';
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
  );
  assert.equal(await session.execute("const s = document.querySelector('#bv-profile-timezone'); return s.options[s.selectedIndex].textContent"), "Not set");
  await session.clickButton("Save changes");
  await toastShown(session, "Profile saved");
  await dialogGone(session);
  const sent = (await requests(devserver, "/api/me/profile")).filter((e) => e.method === "PATCH");
  assert.deepEqual(
    sent.map((e) => e.body),
    [{ timezone: null }],
  );
  assert.ok(!JSON.stringify(sent).includes('"none"'));
  assert.equal((await restAs(devserver, "ana@velmo.test", "GET", "/api/me/profile")).timezone, null);

  await pressEditProfile(session);
  const system = await session.execute("return Intl.DateTimeFormat().resolvedOptions().timeZone");
  assert.equal(await shownZone(), system);
  await session.chord("Escape");
  await dialogGone(session);
  // Closing without a change sends nothing.
  assert.equal((await requests(devserver, "/api/me/profile")).filter((e) => e.method === "PATCH").length, 1);
}));

test("keywords split at commas without repeats, one removed; a sound chosen is saved and kept here", async () => {
  await openPrefs(session);
  await prefTab(session, "notifications");
  const field = await session.find('input[aria-label="Keywords"]');
  await settled(() => session.fill(field, "release, deadline,release , on-call"));
  await press(session, "//div[contains(@class,'bv-pref-keywords')]//button[normalize-space()='Add']");
  await session.waitFor("return document.querySelectorAll('.bv-pref-keyword').length === 3");
  await press(session, "//button[@aria-label='Remove deadline']");
  await session.waitFor("return document.querySelectorAll('.bv-pref-keyword').length === 2");
  await pickOption(session, "Notification sound", "Marimba");
  const sent = await patchesUntil(3);
  assert.deepEqual(sent, [
    { notifications: { keywords: ["release", "deadline", "on-call"] } },
    { notifications: { keywords: ["release", "on-call"] } },
    { notifications: { sound: "marimba" } },
  ]);
  assert.equal(await shownOption(session, "Notification sound"), "Marimba");
  assert.equal(await session.execute("return localStorage.getItem('velmo.sound')"), "marimba");
  const held = await restAs(devserver, "ana@velmo.test", "GET", PREFS);
  assert.deepEqual(held.prefs.notifications.keywords, ["release", "on-call"]);
  assert.equal(held.prefs.notifications.sound, "marimba");
});

test("every pane in both palettes", async () => {
  for (const pane of ["availability", "notifications", "navigation", "appearance", "messages", "read", "updates"]) {
    await prefTab(session, pane);
    await screenshotBothGrounds(session, `e2e-prefs-${pane}.png`);
  }
});
