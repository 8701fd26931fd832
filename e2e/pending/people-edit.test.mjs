// The own profile edited in the real program: title, phone switch, no time
// zone, and a photo served from the stand-in's https listener.
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { openProfileFromDirectory } from "../people-journey.mjs";
import { openChat, openRow, screenshotBothGrounds, startChat } from "../chat-journey.mjs";

let devserver, driver, session, token;

// A 2×2 PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMAAAA0MAQGwGRTOAAAAAElFTkSuQmCC",
  "base64",
);

before(async () => {
  ({ devserver, driver, token } = await startChat());
  session = await openChat(driver);
  await openRow(session, "c-general");
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

test("editing the own profile: title, phone switch, Not set and a photo from the https listener", async () => {
  await openProfileFromDirectory(session, "ana", "Ana Lindqvist");
  await session.clickButton("Edit profile");
  await session.waitFor("const f = document.querySelector('.bv-edit-profile-form'); return f && !f.hasAttribute('data-busy')");

  const dir = mkdtempSync(path.join(tmpdir(), "velmo-photo-"));
  const png = path.join(dir, "face.png");
  writeFileSync(png, PNG);
  await session.type(await session.find("input.bv-photo-chooser"), png);
  await session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes('Photo updated'))");
  // The saved photo reloads the form; it takes input again once loaded.
  await session.waitFor("const f = document.querySelector('.bv-edit-profile-form'); return f && !f.hasAttribute('data-busy') && !f.inert");

  await session.fill(await session.find("#bv-profile-designation"), "Harbour master");
  await session.click(await session.find('.bv-edit-profile-form [role="switch"]'));
  await session.click(await session.find('#bv-profile-timezone option[value="none"]'));
  await screenshotBothGrounds(session, "e2e-people-edit.png");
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
