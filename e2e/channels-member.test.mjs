// Channels as Eli, a plain member: what the details dialog leaves out, a
// topic the service refuses, an archived channel he cannot restore, and
// leaving.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { openChat, rows, toastShown } from "./chat-journey.mjs";
import { dialogButtons, openDetails, settled, showArchived } from "./dialog-steps.mjs";
import { Driver, startDevserver, storeSignedInToken } from "./harness.mjs";

let devserver, driver, session;

before(async () => {
  devserver = await startDevserver(["--seed", "--ping-ms", "1000"]);
  await storeSignedInToken(devserver, "eli@velmo.test");
  driver = await Driver.start();
  session = await openChat(driver);
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

const dialog = () => session.execute("return document.querySelector('[data-slot=dialog-content]')?.textContent ?? null");
const buttons = () => dialogButtons(session);

test("#random offers Eli no Archive and no member buttons; a refused topic keeps the dialog", async () => {
  await openDetails(session, "c-random");
  const shown = await buttons();
  assert.ok(shown.includes("Leave"));
  for (const absent of ["Archive", "Restore", "Remove", "Make admin", "Remove admin"]) assert.ok(!shown.includes(absent), absent);
  await settled(async () => session.fill(await session.find("#bv-details-topic"), "Ferries and timetables"));
  await session.clickButton("Save");
  await session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes('Only a channel admin can do that.'))");
  assert.ok((await dialog()) !== null);
  await session.screenshot("e2e-member-refused.png");
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[data-slot=dialog-content]')");
});

test("#old-harbour offers no Restore; leaving #random works", async () => {
  await session.click(await session.findXPath("//button[contains(@class,'bv-row')][.//span[normalize-space()='Browse channels']]"));
  await showArchived(session);
  await session
    .waitFor("return [...document.querySelectorAll('.bv-browse-name')].some((n) => n.textContent.includes('old-harbour'))")
    .catch(async (e) => {
      await session.screenshot("e2e-member-archived-failed.png");
      throw e;
    });
  await session.clickButton("View");
  await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === 'c-old'");
  await session.click(await session.find("button.bv-conv-title"));
  await session.waitFor("return !!document.querySelector('[data-slot=dialog-content][data-kind=details]')");
  assert.ok(!(await buttons()).includes("Restore"));
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[data-slot=dialog-content]')");

  await openDetails(session, "c-random");
  await session.clickButton("Leave");
  await session.waitFor("return document.querySelector('[role=alertdialog]')?.textContent.includes('Leave #random?')");
  await session.clickButton("Leave", 20000, "//*[@role='alertdialog']");
  await toastShown(session, "You left #random");
  await session.waitFor("return !document.querySelector('[role=alertdialog]') && !document.querySelector('[data-slot=dialog-content]')");
  await session.waitFor("return !document.querySelector('.bv-sidebar .bv-row[data-conversation=\"c-random\"]')");
  assert.ok(!(await rows(session)).some((r) => r.id === "c-random"));
});
