// People in the real program: the directory and its search, profiles with
// their local time and contact links, presence that follows the stream, and
// the own profile edited with a photo from the stand-in's https listener.
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { openChat, startChat } from "../chat-journey.mjs";
import { installFakeBrowser } from "../harness.mjs";

let devserver, driver, session, opener, token;

// A 2×2 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMAAAA0MAQGwGRTOAAAAAElFTkSuQmCC",
  "base64",
);

before(async () => {
  opener = installFakeBrowser(["http", "https", "mailto", "tel"]);
  ({ devserver, driver, token } = await startChat());
  session = await openChat(driver);
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

async function openDirectory(search) {
  await session.click(await session.findXPath("//button[contains(@class,'bv-row-top')][.//span[normalize-space()='People']]"));
  const field = await session.find('input[aria-label="Search by name"]');
  await session.fill(field, search);
}

async function openProfileFromDirectory(search, name) {
  await openDirectory(search);
  const button = await session.findXPath(`//li[contains(@class,'bv-directory-row')]//button[starts-with(normalize-space(), ${JSON.stringify(name)})]`);
  await session.click(button);
  await session.waitFor(`return !!document.querySelector(${JSON.stringify(`aside[aria-label="${name}'s profile"]`)})`);
}

test("the directory finds Chloé, her profile shows her local time and opens her e-mail", async () => {
  await openDirectory("chl");
  const rows = await session.waitFor(`const rows = [...document.querySelectorAll('.bv-directory-row')].map((r) => r.textContent);
    return rows.length === 1 && rows[0].includes('Chloé Martin') ? rows : null;`);
  assert.match(rows[0], /member · \d{1,2}:\d\d(\s?[AP]M)? local/);
  await session.screenshot("e2e-people-directory.png");

  await session.click(await session.findXPath("//li[contains(@class,'bv-directory-row')]//button[normalize-space()='Chloé Martin']"));
  await session.waitFor("return !document.querySelector('[data-slot=\"dialog-content\"]')");
  const text = await session.waitFor(`const p = document.querySelector('aside[aria-label="Chloé Martin\\'s profile"]');
    return p && p.textContent.includes('Email address') ? p.textContent : null;`);
  assert.match(text, /\d{1,2}:\d\d(\s?[AP]M)? local time/);
  await session.clickButton("Email addresschloe@velmo.test");
  assert.equal(await opener.next(), "mailto:chloe@velmo.test");
});

test("Ana's own profile dials her number with digits only", async () => {
  await openProfileFromDirectory("ana", "Ana Lindqvist");
  const tel = await session.waitFor(
    "const e = [...document.querySelectorAll('.bv-profile-entry')].find((b) => b.textContent.includes('Phone')); return e && e.dataset.href;",
  );
  assert.equal(tel, "tel:+46701234567");
  await session.click(await session.findXPath("//button[contains(@class,'bv-profile-entry')][.//span[normalize-space()='Phone']]"));
  assert.equal(await opener.next(), "tel:+46701234567");
});

test("Ben's presence and do-not-disturb follow the stream", async () => {
  await openProfileFromDirectory("ben", "Ben Okafor");
  await devserver.control("/as/u-ben/presence", { online: true });
  await session.waitFor(`return document.querySelector('aside[aria-label="Ben Okafor\\'s profile"] .bv-profile-presence')?.textContent === 'Active'`);
  await devserver.control("/as/u-ben/presence", { online: false });
  await session.waitFor(`return document.querySelector('aside[aria-label="Ben Okafor\\'s profile"] .bv-profile-presence')?.textContent === 'Offline'`);
  await devserver.control("/as/u-ben/presence", { online: true });
  await devserver.control("/as/u-ben/status", { status: "dnd" });
  const glyph = await session.waitFor(
    `return document.querySelector('aside[aria-label="Ben Okafor\\'s profile"] .bv-face-glyph')?.getAttribute('aria-label')`,
  );
  assert.equal(glyph, "Notifications paused");
  await session.screenshot("e2e-people-profile.png");
});

test("editing the own profile: title, phone switch, Not set and a photo from the https listener", async () => {
  await openProfileFromDirectory("ana", "Ana Lindqvist");
  await session.clickButton("Edit profile");
  await session.waitFor("const f = document.querySelector('.bv-edit-profile-form'); return f && !f.hasAttribute('data-loading')");

  const dir = mkdtempSync(path.join(tmpdir(), "velmo-photo-"));
  const png = path.join(dir, "face.png");
  writeFileSync(png, PNG);
  await session.type(await session.find("input.bv-photo-chooser"), png);
  await session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes('Photo updated'))");

  await session.fill(await session.find("#bv-profile-designation"), "Harbour master");
  await session.click(await session.find('.bv-edit-profile-form [role="switch"]'));
  await session.click(await session.find('#bv-profile-timezone option[value="none"]'));
  await session.screenshot("e2e-people-edit.png");
  await session.clickButton("Save changes");
  await session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes('Profile saved'))");

  const profile = await fetch(devserver.base + "/api/me/profile", { headers: { Authorization: `Bearer ${token}` } }).then((r) => r.json());
  assert.equal(profile.data.designation, "Harbour master");
  assert.equal(profile.data.timezone, null);
  assert.match(profile.data.image, /^https:\/\/127\.0\.0\.1:\d+\/api\/avatars\/u-ana\?v=/);

  // The picture loads in the pane and in Ana's message rows.
  const pane = await session.waitFor(`const img = document.querySelector('aside[aria-label="Ana Lindqvist\\'s profile"] .bv-profile-photo img');
    return img && img.complete && img.naturalWidth > 0 ? img.src : null;`);
  assert.equal(pane, profile.data.image);
  await session.waitFor(`return [...document.querySelectorAll('.bv-msg .bv-face-img')].some((i) => i.src === arguments[0] && i.naturalWidth > 0)`, {
    args: [profile.data.image],
  });
});
