// The own profile edited in the real program: title, phone switch, no time
// zone, and a photo served from the stand-in's https listener.
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { openProfileFromDirectory } from "./people-journey.mjs";
import { dismissToasts, openChat, openRow, screenshotBothGrounds, startChat, toastShown } from "./chat-journey.mjs";

let devserver, driver, session, token;

// An 8×8 PNG in four squares, orange and blue (its checksums hold, so it paints).
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAHElEQVR42mN4EWsFR1r5t+GIgYoSyBxkRVSUAADgBF5hTCbtAwAAAABJRU5ErkJggg==",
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

/** The form has loaded and the dialog has finished opening, as a user sees it ready. */
async function formReady() {
  await session.waitFor("const f = document.querySelector('.bv-edit-profile-form'); return f && !f.hasAttribute('data-busy') && !f.inert", {
    timeout: 60000,
  });
  await session.waitForDialog("dialog");
}

const me = (route) =>
  fetch(devserver.base + "/api/me/" + route, { headers: { Authorization: `Bearer ${token}` } }).then((r) => r.json());

/** Selects what the field holds and types over it, as a user does, until it reads `text`. */
async function replaceText(css, text) {
  for (let attempt = 0; ; attempt++) {
    const field = await session.find(css);
    await session.click(field);
    await session.chord("Control", "a");
    await session.type(field, text);
    const now = await session.execute("return document.querySelector(arguments[0]).value", [css]);
    if (now === text || attempt >= 2) return assert.equal(now, text);
  }
}

test("editing the own profile: title, phone switch, Not set and a photo from the https listener", async () => {
  const phoneShown = Boolean((await me("public-profile")).data?.showPhone);
  await openProfileFromDirectory(session, "ana", "Ana Lindqvist");
  await session.clickButton("Edit profile");
  await formReady();

  const dir = mkdtempSync(path.join(tmpdir(), "velmo-photo-"));
  const png = path.join(dir, "face.png");
  writeFileSync(png, PNG);
  await session.type(await session.find("input.bv-photo-chooser"), png);
  await toastShown(session, "Photo updated");
  // The new picture shows in the dialog, which stays open for the other fields.
  await session.waitFor("const img = document.querySelector('.bv-edit-profile-picture'); return !!img && img.complete && img.naturalWidth > 0", {
    timeout: 60000,
  });
  await formReady();
  await dismissToasts(session);

  await replaceText("#bv-profile-designation", "Harbour master");
  await session.waitFor("const s = document.querySelector('.bv-edit-profile-form [role=switch]'); return !!s && !s.disabled");
  await session.click(await session.find('.bv-edit-profile-form [role="switch"]'));
  await session.click(await session.find('#bv-profile-timezone option[value="none"]'));
  await screenshotBothGrounds(session, "e2e-people-edit.png");
  await session.clickButton("Save changes");
  await toastShown(session, "Profile saved");

  const profile = await me("profile");
  assert.equal(profile.data.designation, "Harbour master");
  assert.equal(profile.data.timezone, null);
  assert.match(profile.data.image, /^https:\/\/127\.0\.0\.1:\d+\/api\/avatars\/u-ana\?v=/);
  assert.equal(Boolean((await me("public-profile")).data?.showPhone), !phoneShown);

  // The picture loads in the pane and in Ana's message rows.
  const pane = await session.waitFor(`const img = document.querySelector('aside[aria-label="Ana Lindqvist\\'s profile"] .bv-profile-photo img');
    return img && img.complete && img.naturalWidth > 0 ? img.src : null;`);
  assert.equal(pane, profile.data.image);
  await session.waitFor(`return [...document.querySelectorAll('.bv-msg .bv-face-img')].some((i) => i.src === arguments[0] && i.naturalWidth > 0)`, {
    args: [profile.data.image],
  });
});
