// What the real web view makes of preferences that lean on the system: zones
// its own list may lack (an alias, "UTC") still show as stored, and "Match the
// system" takes the palette of the desktop's GTK theme, dark or light.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, openChat } from "./chat-journey.mjs";
import { restAs } from "./dialog-steps.mjs";
import { Driver, startDevserver, storeSignedInToken } from "./harness.mjs";
import { openPrefs, prefRow, prefTab, pressEditProfile, shownOption } from "./prefs-steps.mjs";

let devserver, driver, session;

before(async () => {
  devserver = await startDevserver(["--seed", "--ping-ms", "1000"]);
  await storeSignedInToken(devserver, "ana@velmo.test");
  await restAs(devserver, "ana@velmo.test", "PATCH", `${CHAT}/preferences`, {
    appearance: { theme: "system" },
    availability: { timezone: "Asia/Calcutta" },
  });
  await restAs(devserver, "ana@velmo.test", "PATCH", "/api/me/profile", { timezone: "UTC" });
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

/** The program started afresh on a desktop whose GTK theme is `theme`. */
async function startUnder(theme) {
  await session?.close();
  driver?.stop();
  driver = await Driver.start({ env: { GTK_THEME: theme } });
  session = await openChat(driver);
}

const ground = () => session.execute("return document.documentElement.dataset.theme");

test("Match the system under a dark GTK theme shows the dark palette, its tile chosen", async () => {
  await startUnder("Adwaita:dark");
  await session.waitFor("return document.documentElement.dataset.theme === 'dark'");
  await openPrefs(session);
  await prefTab(session, "appearance");
  const chosen = await session.execute("return document.querySelector('.bv-theme-tile[aria-checked=true]')?.dataset.themeTile");
  assert.equal(chosen, "system");
  await session.screenshot("e2e-prefs-system-dark.png");
});

test("the zone select shows a stored alias the web view's list may lack", async () => {
  await prefTab(session, "availability");
  const zone = await session.execute(
    `const r = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
     return r.querySelector('select').value;`,
    [prefRow("Time zone")],
  );
  assert.equal(zone, "Asia/Calcutta");
  assert.match(await shownOption(session, "Time zone"), /^Asia\/Calcutta$/);
  await session.screenshot("e2e-prefs-zone-alias.png");
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('.bv-prefs-tab')");

  // The profile's stored "UTC" shows as itself too.
  await session.click(await session.find("button.bv-me"));
  await session.click(await session.findXPath("//*[@role='menuitem'][normalize-space()='Profile']"));
  await pressEditProfile(session);
  assert.equal(await session.execute("return document.querySelector('#bv-profile-timezone').value"), "UTC");
});

test("Match the system under a light GTK theme shows the light palette", async () => {
  await startUnder("Adwaita");
  await session.waitFor("return document.documentElement.dataset.theme === 'light'");
  assert.equal(await ground(), "light");
});
