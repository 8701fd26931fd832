// The notification views in the real web view against the real host: the
// "Desktop notifications" row sends its test notification to a notification
// server of the test's own, and the shortcuts sheet opens on Ctrl+/. They
// live on a test page that the program serves on its own origin until the
// chat places them.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { holdToast, settledToast } from "./chat-journey.mjs";
import { buildTestPage } from "./gallery-site.mjs";
import { Driver, startNotificationServer } from "./harness.mjs";

const ENTRY = "prefs/demo/index.html";
const pageUrl = (query = "") => `app://localhost/_test/${ENTRY}${query}`;

let driver, page, session, server;

before(async () => {
  server = await startNotificationServer(["actions", "body", "body-markup"]);
  [page, driver] = await Promise.all([buildTestPage(ENTRY), Driver.start()]);
  session = await driver.session([`--test-pages=${page.outDir}`]);
});

after(async () => {
  await session?.close();
  driver?.stop();
  await page?.remove();
  server?.stop();
});

const open = async (query) => {
  await session.call("POST", "/url", { url: pageUrl(query) });
  return session.waitFor(
    `const row = document.querySelector(".bv-pref-row[data-notify-state]");
     return row && row.dataset.notifyState !== "" ? row.dataset.notifyState : false;`,
  );
};

test("the row says notifications are on, and its test notification reaches the desktop", async () => {
  assert.equal(await open(), "allowed");
  const texts = await session.execute(
    `return { row: document.querySelector(".bv-pref-row").textContent, banner: !!document.querySelector(".bv-notify-banner") };`,
  );
  assert.match(texts.row, /Desktop notifications/);
  assert.match(texts.row, /On\. Velmo can show notifications on this computer\./);
  // The host allows notifications, so there is nothing to ask for.
  assert.equal(texts.banner, false);

  const from = server.events.length;
  await session.clickButton("Send a test notification");
  const shown = await server.next((e) => e.event === "notify", { from });
  // The pointer rests on the toast as a reader's does, which holds it while it is read on a busy machine.
  await holdToast(session);
  assert.equal(shown.appName, "Velmo");
  assert.equal(shown.summary, "Velmo");
  assert.equal(shown.body, "Notifications are on. New messages will show up like this.");
  assert.deepEqual(shown.hints, { "desktop-entry": "com.torvane.velmo", "suppress-sound": true });
  await session.waitFor(
    `return [...document.querySelectorAll(".bv-toast")].some((t) =>
       t.dataset.mounted === "true" &&
       t.textContent.includes("Sent. Look for it on your screen, or in your desktop's notification list."));`,
  );
  // The toast leaves the button just pressed uncovered.
  const placed = await settledToast(session, ".bv-pref-row-action button");
  assert.deepEqual(placed.covered, []);
  await session.screenshot("e2e-notify-card.png");
  assert.equal(server.notifies().length - server.events.slice(0, from).filter((e) => e.event === "notify").length, 1);
});

for (const palette of ["light", "dark"]) {
  test(`Ctrl+/ opens the keyboard shortcuts sheet (${palette})`, async () => {
    await open(`?palette=${palette}`);
    await session.type(await session.find("body"), "\uE009/\uE000");
    await session.waitForDialog("dialog");
    const sheet = await session.execute(
      `const d = document.querySelector("[role=dialog]");
       const named = (e) => document.getElementById(e.getAttribute("aria-labelledby"))?.textContent;
       return { title: named(d), text: d.textContent, width: d.offsetWidth,
                groups: [...d.querySelectorAll(".bv-shortcuts")].map(named) };`,
    );
    assert.equal(sheet.title, "Keyboard shortcuts");
    assert.match(sheet.text, /What the keyboard does in Velmo\. Ctrl\/ opens this from anywhere\./);
    assert.deepEqual(sheet.groups, ["Getting about", "Writing", "In a message's ⋯ menu"]);
    assert.ok(sheet.width <= 672, `${sheet.width} px wide`);
    await session.screenshot(palette === "light" ? "e2e-shortcuts-sheet.png" : "e2e-shortcuts-sheet-dark.png");
  });
}

test("with no notification service on the desktop, the test says so instead of \"Sent.\"", async () => {
  await open();
  await server.stop();
  await session.clickButton("Send a test notification");
  const said = await session.waitFor(
    `const t = [...document.querySelectorAll(".bv-toast")].find((t) => t.dataset.mounted === "true" && t.dataset.type === "error");
     return t ? t.textContent : null;`,
  );
  assert.match(said, /No notification was shown: this desktop has no notification service running\./);
  assert.doesNotMatch(said, /Sent\./);
  await session.screenshot("e2e-notify-card-no-service.png");
});

test("with no notification service on the desktop, the row says so and offers no test", async () => {
  // The server stopped in the case above; the row reads the desktop afresh.
  assert.equal(await open(), "unsupported");
  const row = await session.execute(`return document.querySelector(".bv-pref-row").textContent`);
  assert.match(row, /Not available: this desktop has no notification service running\./);
  assert.equal(await session.execute(`return document.querySelectorAll(".bv-pref-row button").length`), 0);
  await session.screenshot("e2e-notify-card-unsupported.png");
});
