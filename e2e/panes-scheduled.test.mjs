// Scheduled messages in the real program against the seeded stand-in: the
// pane lists them, the stand-in's clock sends one, "Send now" sends once
// (also while its DELETE is held and the clock sends the entry meanwhile),
// and an entry whose conversation closed shows why it was not sent.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, clickPastToasts, holdToast, openChat, screenshotBothGrounds, settledToast, startChat } from "./chat-journey.mjs";

let parts, session;
const later = (minutes) => new Date(Date.now() + minutes * 60_000).toISOString();

/** A REST call of Ana's own, straight to the stand-in. */
async function api(method, path, body) {
  const r = await fetch(parts.devserver.base + "/api" + path.replace(/^\/api/, ""), {
    method,
    headers: { Authorization: `Bearer ${parts.token}`, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await r.json().catch(() => null);
  if (!r.ok) throw new Error(`${method} ${path}: ${r.status} ${JSON.stringify(json)}`);
  return json?.data;
}

const schedule = (channelId, body, minutes) => api("POST", `${CHAT}/channels/${channelId}/scheduled`, { body, sendAt: later(minutes) });

/** How many messages of the conversation the stand-in holds with that text. */
async function stored(channelId, body) {
  const page = await api("GET", `${CHAT}/channels/${channelId}/messages?limit=100`);
  return page.messages.filter((m) => m.body === body).length;
}

const paneTexts = () =>
  session.execute(`const pane = document.querySelector('.bv-pane[data-kind=scheduled]');
    return pane ? { sub: pane.querySelector('.bv-pane-sub')?.textContent ?? '', items: [...pane.querySelectorAll('.bv-scheduled')].map((i) => i.textContent) } : null;`);

/** Clicks a button of the scheduled item holding `text`. */
async function pressOn(text, label) {
  // An earlier step's toast may still cover the pane's corner.
  await clickPastToasts(session, () =>
    session.findXPath(
      `//li[contains(@class,'bv-scheduled')][.//*[contains(normalize-space(),${JSON.stringify(text)})]]//button[normalize-space()=${JSON.stringify(label)}]`,
    ),
  );
}

let first, plain, held, closed;

const SCHEDULED_ROW = "//button[contains(@class,'bv-row-top')][.//*[normalize-space()='Scheduled']]";

/** Opens the Scheduled pane from the sidebar unless it is open. */
async function openScheduled() {
  await session.waitFor(`return !!document.evaluate(arguments[0], document, null, 9, null).singleNodeValue;`, { args: [SCHEDULED_ROW], timeout: 30000 });
  if (!(await session.execute("return !!document.querySelector('.bv-pane[data-kind=scheduled]')"))) await session.click(await session.findXPath(SCHEDULED_ROW));
  await session.waitFor("return !!document.querySelector('.bv-pane[data-kind=scheduled] .bv-scheduled')", { timeout: 20000 });
}

before(async () => {
  parts = await startChat({
    before: async () => {},
  });
  first = await schedule("c-general", "Scheduled: the clock sends me", 10);
  plain = await schedule("c-general", "Scheduled: sent now, plainly", 120);
  held = await schedule("c-general", "Scheduled: sent now while the delete waits", 30);
  session = await openChat(parts.driver);
});

after(async () => {
  await parts?.driver.stop();
  parts?.devserver.stop();
});

test("the pane lists the scheduled messages, and the clock's send empties it of that one", async () => {
  await openScheduled();
  await session.waitFor(`return document.querySelector('.bv-pane[data-kind=scheduled] .bv-pane-sub')?.textContent === '3 to send';`, { timeout: 20000 });
  await screenshotBothGrounds(session, "e2e-scheduled.png");

  const done = await parts.devserver.control("/tick", { at: later(11) });
  assert.equal(done.sent.length, 1);
  await session.waitFor(`return document.querySelector('.bv-pane[data-kind=scheduled] .bv-pane-sub')?.textContent === '2 to send';`, { timeout: 20000 });
  await session.click(await session.find('.bv-sidebar .bv-row[data-conversation="c-general"] .bv-row-main'));
  await session.waitFor(`return [...document.querySelectorAll('.bv-msg-body')].some((b) => b.textContent.includes('the clock sends me'));`, { timeout: 20000 });
  assert.equal(await stored("c-general", "Scheduled: the clock sends me"), 1);
  void first;
});

test("Send now sends once, the entry leaving with the service's list", async () => {
  await openScheduled();
  await pressOn("sent now, plainly", "Send now");
  // Its toast covers nothing of the pane (the next entry's "Send now", "Change time", "Delete") nor of the header.
  // The pointer rests on it as a reader's does, which holds it while it is measured on a busy machine.
  await holdToast(session);
  const toast = await settledToast(session);
  assert.deepEqual(toast.covered, []);
  await session.screenshot("e2e-scheduled-toast.png");
  await session.waitFor(`return [...document.querySelectorAll('.bv-msg-body')].some((b) => b.textContent.includes('sent now, plainly'));`, { timeout: 20000 });
  await session.waitFor(`return document.querySelector('.bv-pane[data-kind=scheduled] .bv-pane-sub')?.textContent === '1 to send';`, { timeout: 20000 });
  assert.equal(await stored("c-general", "Scheduled: sent now, plainly"), 1);
  const deletes = await parts.devserver.control(`/requests?prefix=${encodeURIComponent(`${CHAT}/scheduled/${plain.id}`)}`);
  assert.deepEqual(deletes.map((r) => [r.method, r.status]), [["DELETE", 200]]);
});

test("Send now while its delete is held and the clock sends the entry meanwhile: one message", async () => {
  await openScheduled();
  await parts.devserver.control("/faults", { path: `${CHAT}/scheduled/${held.id}`, method: "DELETE", delayMs: 3000, times: 1 });
  await pressOn("while the delete waits", "Send now");
  const done = await parts.devserver.control("/tick", { at: later(31) });
  assert.equal(done.sent.length, 1);
  await session.waitFor(`return document.querySelector('.bv-pane[data-kind=scheduled]') === null || document.querySelector('.bv-pane[data-kind=scheduled] .bv-pane-sub')?.textContent === '0 to send';`, { timeout: 20000 });
  // Give a wrong second send time to arrive before counting.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.equal(await stored("c-general", "Scheduled: sent now while the delete waits"), 1);
  const shown = await session.execute(`return [...document.querySelectorAll('.bv-msg-body')].filter((b) => b.textContent.includes('while the delete waits')).length;`);
  assert.equal(shown, 1);
});

test("an entry whose conversation closed says why, and offers another time after rejoining", async () => {
  closed = await schedule("c-design", "Scheduled: for design", 5);
  await api("POST", `${CHAT}/channels/c-design/leave`, {});
  const done = await parts.devserver.control("/tick", { at: later(6) });
  assert.deepEqual(done.failed, [closed.id]);
  await openScheduled();
  await session.waitFor(`return document.body.textContent.includes('Not sent: The conversation is no longer open to you.');`, { timeout: 20000 });
  await screenshotBothGrounds(session, "e2e-scheduled-failed.png");
  await api("POST", `${CHAT}/channels/c-design/join`, {});
  const texts = await paneTexts();
  assert.ok(texts.items.some((t) => t.includes("Try again at…")), JSON.stringify(texts));
});
