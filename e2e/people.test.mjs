// People in the real program: the directory and its search, profiles with
// their local time and contact links, and presence that follows the stream.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { openDirectory, openProfileFromDirectory } from "./people-journey.mjs";
import { openChat, screenshotBothGrounds, startChat } from "./chat-journey.mjs";
import { installFakeBrowser } from "./harness.mjs";

let devserver, driver, session, opener;

before(async () => {
  opener = installFakeBrowser(["http", "https", "mailto", "tel"]);
  ({ devserver, driver } = await startChat());
  session = await openChat(driver);
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

test("the directory finds Chloé, her profile shows her local time and opens her e-mail", async () => {
  await openDirectory(session, "chl");
  const rows = await session.waitFor(`const rows = [...document.querySelectorAll('.bv-directory-row')].map((r) => r.textContent);
    return rows.length === 1 && rows[0].includes('Chloé Martin') ? rows : null;`);
  assert.match(rows[0], /member · \d{1,2}:\d\d(\s?[AP]M)? local/);
  await screenshotBothGrounds(session, "e2e-people-directory.png");

  await session.click(await session.findXPath("//li[contains(@class,'bv-directory-row')]//button[normalize-space()='Chloé Martin']"));
  await session.waitFor("return !document.querySelector('[data-slot=\"dialog-content\"]')");
  const text = await session.waitFor(`const p = document.querySelector('aside[aria-label="Chloé Martin\\'s profile"]');
    return p && p.textContent.includes('Email address') ? p.textContent : null;`);
  assert.match(text, /\d{1,2}:\d\d(\s?[AP]M)? local time/);
  await session.clickButton("Email addresschloe@velmo.test");
  assert.equal(await opener.next(), "mailto:chloe@velmo.test");
});

test("Ana's own profile dials her number with digits only", async () => {
  await openProfileFromDirectory(session, "ana", "Ana Lindqvist");
  const tel = await session.waitFor(
    "const e = [...document.querySelectorAll('.bv-profile-entry')].find((b) => b.textContent.includes('Phone')); return e && e.dataset.href;",
  );
  assert.equal(tel, "tel:+46701234567");
  await session.click(await session.findXPath("//button[contains(@class,'bv-profile-entry')][.//span[normalize-space()='Phone']]"));
  assert.equal(await opener.next(), "tel:+46701234567");
});

test("Ben's presence and do-not-disturb follow the stream", async () => {
  await openProfileFromDirectory(session, "ben", "Ben Okafor");
  await devserver.control("/as/u-ben/presence", { online: true });
  await session.waitFor(`return document.querySelector('aside[aria-label="Ben Okafor\\'s profile"] .bv-profile-presence')?.textContent === 'Active'`);
  await devserver.control("/as/u-ben/presence", { online: false });
  await session.waitFor(`return document.querySelector('aside[aria-label="Ben Okafor\\'s profile"] .bv-profile-presence')?.textContent === 'Offline'`);
  await devserver.control("/as/u-ben/presence", { online: true });
  await devserver.control("/as/u-ben/status", { status: "dnd" });
  // The face may show another glyph until the status frame arrives.
  await session.waitFor(
    `return document.querySelector('aside[aria-label="Ben Okafor\\'s profile"] .bv-face-glyph')?.getAttribute('aria-label') === 'Notifications paused'`,
  );
  await screenshotBothGrounds(session, "e2e-people-profile.png");
});
