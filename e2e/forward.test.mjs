// Forwarding a picture with a note to a person Ana has no DM with yet, and the
// card it becomes: the DM is made without moving Ana, a refused forward
// keeps the dialog and its note, and only the toast's "View" takes her there.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, dismissToasts, pressToastButton, requests, toastShown } from "./chat-journey.mjs";
import { PNG, sendFile } from "./files-journey.mjs";
import { clickBar, withConversation } from "./messages-journey.mjs";

const ctx = withConversation();

/** The conversation the main view shows. */
const shown = (session) => session.execute("return document.querySelector('.bv-main')?.dataset.conversation ?? null");

test("Forward to Eli with a note: a refusal keeps the dialog, and only View opens the new DM", async () => {
  const { session, devserver, token } = ctx;
  const picture = await sendFile(devserver, "u-chloe", { name: "deck-cover.png", bytes: PNG, contentType: "image/png" });
  await session.waitFor("return !!document.getElementById(arguments[0])", { args: [`msg-${picture.id}`], timeout: 30000 });
  await clickBar(session, picture.id, 'button[aria-label="Forward message"]');
  await session.waitForDialog("dialog");
  const search = await session.find("[role=dialog] [cmdk-input]");
  await session.type(search, "Eli");
  // Eli has no DM with Ana: only the People group offers him.
  await session.click(await session.findXPath("//div[@role='dialog']//*[@cmdk-group][.//*[@cmdk-group-heading][normalize-space()='People']]//*[@cmdk-item][contains(normalize-space(),'Eli Novak')]"));
  await session.waitFor("return document.querySelector('.bv-forward-to')?.textContent.includes('Eli Novak')");
  const note = await session.find(".bv-forward-note");
  await session.type(note, "for the deck @Eli Novak");

  const path = `${CHAT}/messages/${picture.id}/forward`;
  await devserver.control("/faults", { path, method: "POST", times: 1, status: 503, body: { message: "The harbour office is closed." } });
  await session.clickButton("Forward", 20000, "//div[@role='dialog']");
  await toastShown(session, "The harbour office is closed.");
  assert.equal(await session.execute("return document.querySelector('[role=dialog] .bv-forward-note')?.value"), "for the deck @Eli Novak");
  assert.match(await session.execute("return document.querySelector('.bv-forward-to')?.textContent"), /Eli Novak/);
  assert.equal(await shown(session), "c-general");
  await session.screenshot("forward-refused.png");
  await dismissToasts(session);

  await session.clickButton("Forward", 20000, "//div[@role='dialog']");
  await toastShown(session, "Forwarded to Eli Novak");
  // Forwarded, and still where the message was, until the toast's "View".
  assert.equal(await shown(session), "c-general");
  await pressToastButton(session, "Forwarded to Eli Novak", "View");
  assert.equal(await session.execute("return !!document.querySelector('.bv-forward-dialog')"), false);
  const forwards = (await requests(devserver, path)).filter((r) => r.method === "POST");
  assert.deepEqual(
    forwards.map((r) => r.status),
    [503, 200],
  );
  const dm = await session.waitFor("const c = document.querySelector('.bv-main')?.dataset.conversation; return c && c !== 'c-general' && c");
  const label = await session.execute("return document.querySelector(`.bv-sidebar .bv-row[data-conversation='${arguments[0]}'] .bv-row-label`)?.textContent.trim()", [dm]);
  assert.equal(label, "Eli Novak");
  await session.waitFor("return [...document.querySelectorAll('.bv-forward')].some((f) => f.textContent.includes('in #general'))");
  const text = await session.execute("const f = [...document.querySelectorAll('.bv-forward')].at(-1); return f.closest('.bv-msg').textContent");
  assert.match(text, /for the deck @Eli Novak/);
  const messages = await fetch(`${devserver.base}${CHAT}/channels/${dm}/messages`, { headers: { Authorization: `Bearer ${token}` } }).then((r) => r.json());
  assert.ok(messages.data.messages.some((m) => m.kind === "forward" && m.body === "for the deck <@u-eli>"));
  await session.screenshot("forwarded.png");
});
