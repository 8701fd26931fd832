// The frame look of the real program's conversation, side panes and dialogs
// in both grounds: the chat with Ben typing and posting, the search, saved
// and scheduled panes, the file viewer and the channel details; and the
// update's toast keeping clear of an open pane's head.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, as, dismissToasts, holdToast, openChat, openRow, settledToast, startChat, toastShown, waitForMessage } from "./chat-journey.mjs";
import { settled } from "./dialog-steps.mjs";
import { PNG, sendFile } from "./files-journey.mjs";
import { frameShots, showGround } from "./frame-page.mjs";

let parts, session, picture;

/** A REST call of Ana's own, straight to the stand-in. */
async function api(method, path, body) {
  const r = await fetch(parts.devserver.base + path, {
    method,
    headers: { Authorization: `Bearer ${parts.token}`, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`${method} ${path}: ${r.status}`);
}

before(async () => {
  parts = await startChat();
  await parts.devserver.control("/release", { version: "9.1.0", notes: "Faster start" });
  await api("PUT", `${CHAT}/messages/m-welcome/save`, {});
  const later = new Date(Date.now() + 3 * 3_600_000).toISOString();
  await api("POST", `${CHAT}/channels/c-general/scheduled`, { body: "Harbour walk at noon, bring boots", sendAt: later });
  picture = await sendFile(parts.devserver, "u-ben", { name: "buoy.png", bytes: PNG, contentType: "image/png", body: "The new buoy" });
  session = await openChat(parts.driver);
  await openRow(session, "c-general");
});

after(async () => {
  await session?.close();
  parts?.driver.stop();
  parts?.devserver.stop();
});

const SAVED = "//button[contains(@class,'bv-rail-button')][.//span[normalize-space()='Saved']]";
const paneShown = (kind, what) => `return !!document.querySelector('.bv-pane[data-kind=${kind}] ${what}')`;

async function closePane() {
  await session.click(await session.find(".bv-pane .bv-pane-head button[aria-label=Close]"));
  await session.waitFor("return !document.querySelector('.bv-pane')");
}

test("the update's toast with an open pane sits beside it, below the conversation header: it covers none of their controls", async () => {
  await showGround(session, "dark");
  // The toast comes by itself a while after the start; the pointer holds it
  // (on a busy machine it could go first) while the pane is opened from the
  // page and the toast is measured.
  await toastShown(session, "Velmo 9.1.0 is ready");
  await holdToast(session);
  await session.execute("document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.click(); return true;", [SAVED]);
  await session.waitFor(paneShown("saved", ".bv-pane-item"), { timeout: 20000 });
  await holdToast(session);
  const placed = await settledToast(session);
  assert.deepEqual(placed.covered, []);
  const edges = await session.execute(
    "return { pane: document.querySelector('.bv-pane').getBoundingClientRect().left, head: document.querySelector('.bv-conv-head').getBoundingClientRect().bottom };",
  );
  assert.ok(placed.right <= edges.pane, `the toast ends at ${placed.right}, the pane starts at ${edges.pane}`);
  assert.ok(placed.top >= edges.head, `the toast starts at ${placed.top}, the header ends at ${edges.head}`);
  const reached = await session.execute(`const c = document.querySelector(".bv-pane-head button[aria-label=Close]").getBoundingClientRect();
    return document.querySelector(".bv-pane-head button[aria-label=Close]").contains(document.elementFromPoint(c.left + c.width / 2, c.top + c.height / 2));`);
  assert.equal(reached, true);
  await session.screenshot("e2e-frame-dark-pane-toast.png");
  await closePane();
  await dismissToasts(session);
});

test("the conversation with Ben typing and posting", async () => {
  await as(parts.devserver, "u-ben", "post", { channelId: "c-general", body: "Tide tables are up on the board @Ana" });
  await waitForMessage(session, "Tide tables are up");
  // Down to the newest, as a reader would with the new-messages pill.
  await session.execute("const s = document.querySelector('.bv-main .bv-messages'); s.scrollTop = s.scrollHeight; return true;");
  const typing = async () => as(parts.devserver, "u-ben", "typing", { channelId: "c-general" });
  const rounded = await frameShots(session, "chat-live", { prepare: typing, ready: "return !!document.querySelector('.bv-typing-dots')" });
  assert.deepEqual(rounded, { light: [], dark: [] });
});

test("the search, saved and scheduled panes", async () => {
  await session.type(await session.find("input.bv-search-field"), "buoy\uE007");
  await session.waitFor(paneShown("search", ".bv-pane-item"), { timeout: 20000 });
  assert.deepEqual(await frameShots(session, "search-pane"), { light: [], dark: [] });

  await session.click(await session.findXPath(SAVED));
  await session.waitFor(paneShown("saved", ".bv-pane-item"), { timeout: 20000 });
  assert.deepEqual(await frameShots(session, "saved-pane"), { light: [], dark: [] });
  await closePane();

  await session.click(await session.findXPath("//button[contains(@class,'bv-row-top')][.//*[normalize-space()='Scheduled']]"));
  await session.waitFor(paneShown("scheduled", ".bv-scheduled"), { timeout: 20000 });
  assert.deepEqual(await frameShots(session, "scheduled-pane"), { light: [], dark: [] });
  await closePane();
});

test("the file viewer and the channel details", async () => {
  await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [`msg-${picture.id}`]);
  await settled(async () => session.click(await session.find(`#msg-${picture.id} button.bv-image`)));
  await session.waitForDialog("dialog");
  const loaded = "const img = document.querySelector('.bv-viewer img'); return !!img && img.complete && img.naturalWidth > 0;";
  assert.deepEqual(await frameShots(session, "viewer", { ready: loaded }), { light: [], dark: [] });
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[role=dialog]')");

  await settled(async () => session.click(await session.find("button.bv-conv-title")));
  await session.waitFor("return !!document.querySelector('[data-slot=dialog-content][data-kind=details] .bv-member-row')");
  await session.waitForDialog("dialog");
  assert.deepEqual(await frameShots(session, "details"), { light: [], dark: [] });
  await session.chord("Escape");
});
