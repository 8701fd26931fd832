// Tall dialogs in the real window, in a workspace of twenty people, at the
// default window and the smallest the program allows: each dialog fits the
// window, what it holds scrolls inside it, and its buttons stay in view and
// take the pointer: New channel with Private on, a channel's details and
// their Add people, a velmo with twenty addresses, Edit profile, and
// Forward once a conversation is chosen.
import assert from "node:assert/strict";
import { test } from "node:test";

import { dismissToasts, openChat, openRow, startChat } from "./chat-journey.mjs";
import { openDetails, settled, xpathShown } from "./dialog-steps.mjs";
import { showGround, sized } from "./frame-page.mjs";
import { hoverRow } from "./messages-journey.mjs";
import { openProfileFromDirectory } from "./people-journey.mjs";

let parts, session;

test.before(async () => {
  // Fourteen more people than the demo's: twenty in all.
  parts = await startChat({ before: (devserver) => devserver.control("/generate", { conversations: 0, people: 14 }) });
  session = await openChat(parts.driver);
  await openRow(session, "c-general");
});

test.after(async () => {
  await session?.close();
  parts?.driver.stop();
  parts?.devserver.stop();
});

// Where the open dialog's button that reads `label` (or starts with it) is,
// and whether a person can press it without scrolling anything: inside the
// window, inside the dialog's box, and what the pointer reaches there.
const REACH = `
  const [label] = arguments;
  const d = [...document.querySelectorAll("[data-slot=dialog-content], [data-slot=alert-dialog-content]")].at(-1);
  const b = [...d.querySelectorAll("button")].find((x) => x.textContent.trim().startsWith(label) && x.getClientRects().length);
  if (!b) return "no button " + label;
  const r = b.getBoundingClientRect(), box = d.getBoundingClientRect();
  // A disabled button lets the pointer through: it takes it for this look.
  const was = b.style.pointerEvents;
  b.style.pointerEvents = "auto";
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  b.style.pointerEvents = was;
  const faults = [];
  if (box.top < 0 || box.bottom > innerHeight) faults.push("the dialog runs from " + Math.round(box.top) + " to " + Math.round(box.bottom));
  if (r.top < box.top || r.bottom > box.bottom || r.bottom > innerHeight) faults.push(label + " at " + Math.round(r.top) + "–" + Math.round(r.bottom));
  else if (!b.contains(hit)) faults.push(label + " is under " + (hit ? hit.tagName.toLowerCase() + "." + hit.className : "nothing"));
  return faults.join("; ") || "ok";`;

/** Asserts that the open dialog's buttons `labels` are in view and take the pointer. */
async function inReach(...labels) {
  for (const label of labels) assert.equal(await session.execute(REACH, [label]), "ok", label);
}

/** Shoots the open dialog in both grounds: e2e-fit-<size>-<ground>-<name>.png. */
async function shots(size, name) {
  for (const ground of ["light", "dark"]) {
    await showGround(session, ground);
    await session.screenshot(`e2e-fit-${size}-${ground}-${name}.png`);
  }
}

async function closeDialog() {
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[role=dialog], [role=alertdialog], .bv-ui-overlay')");
}

const inDialog = "//*[@role='dialog']";

for (const [width, height] of [
  [1280, 820],
  [900, 600],
]) {
  const size = `${width}x${height}`;
  test(`at ${width} × ${height}, tall dialogs fit the window and keep their buttons in reach`, async () => {
    await sized(session, width, height);
    await dismissToasts(session);

    // New channel, Private on: the people to add come in a list.
    await session.openDialogWith(() => settled(async () => session.click(await session.find('button.bv-section-action[aria-label="Create a channel"]'))));
    await settled(async () => session.click(await session.findXPath("//div[contains(@class,'bv-pref-row')][.//span[normalize-space()='Private']]//button[@role='switch']")));
    await session.waitFor("return document.querySelectorAll('[role=dialog] .bv-person-row').length >= 10", { timeout: 20000 });
    await inReach("Create channel", "Cancel");
    await shots(size, "new-channel");
    await closeDialog();

    // #general's details, then Add people with one person picked.
    await openDetails(session, "c-general");
    await session.waitForDialog("dialog");
    await inReach("Add people");
    await shots(size, "details");
    await session.clickButton("Add people", 20000, inDialog);
    // Someone picked from the keyboard, as the list may still be settling under the pointer.
    const someone = "(//*[@role='dialog']//label[contains(@class,'bv-person-row')]//*[@role='checkbox'])[1]";
    await xpathShown(session, someone);
    await settled(async () => session.type(await session.findXPath(someone), " "));
    await session.waitFor("return !!document.querySelector('[role=dialog] .bv-person-row [role=checkbox][data-state=checked]')");
    await inReach("Add 1");
    await shots(size, "add-people");
    await closeDialog();

    // A velmo for twenty addresses.
    await session.openDialogWith(() => settled(async () => session.click(await session.find(".bv-conv-head-end button:last-child"))));
    await session.waitFor("return !!document.querySelector(\"[role=dialog] input[name='velmo-emails']\") && !document.querySelector('.bv-velmo[data-busy]')");
    const addresses = Array.from({ length: 20 }, (_, i) => `guest${i + 1}@partner.example`).join(" ");
    await settled(async () => session.type(await session.find("[role=dialog] input[name='velmo-emails']"), addresses + "\uE007"));
    await session.waitFor("return document.querySelectorAll('[role=dialog] button[aria-label^=\"Remove guest\"]').length === 20");
    await inReach("Start on Google Meet");
    await shots(size, "velmo");
    await closeDialog();

    // Edit profile, from Ana's own profile.
    await openProfileFromDirectory(session, "ana", "Ana Lindqvist");
    await session.clickButton("Edit profile");
    await session.waitFor("const f = document.querySelector('.bv-edit-profile-form'); return f && !f.hasAttribute('data-busy') && !f.inert", { timeout: 60000 });
    await session.waitForDialog("dialog");
    await inReach("Save changes");
    await shots(size, "edit-profile");
    await closeDialog();
    await session.execute("document.querySelector('.bv-pane .bv-pane-head button[aria-label=Close]')?.click(); return true;");
    await session.waitFor("return !document.querySelector('.bv-pane')");

    // Forward, once a conversation is chosen.
    await hoverRow(session, "m-welcome");
    await session.openDialogWith(() => settled(async () => session.click(await session.find("#msg-m-welcome .bv-msg-actions button[aria-label='Forward message']"))));
    const first = "(//*[@role='dialog']//*[@cmdk-item])[1]";
    await xpathShown(session, first);
    await settled(async () => session.click(await session.findXPath(first)));
    await session.waitFor("return !!document.querySelector('[role=dialog] [cmdk-item][data-checked]')");
    await inReach("Forward", "Cancel");
    await shots(size, "forward");
    await closeDialog();
  });
}
