// The velmo dialog's calendar notices in the real program against the seeded
// stand-in: not connected (the notice, its Integrations page in the system
// browser), a booking answered "CALENDAR_RECONNECT" (the notice above the
// form), and a call Ben starts inviting Ana, whose card says so while live.
process.env.TZ = "Europe/Stockholm";

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, as, openChat, openRow, requests, screenshotBothGrounds, sendMessage, startChat } from "./chat-journey.mjs";

let parts, session;

before(async () => {
  parts = await startChat({ browser: true });
  session = await openChat(parts.driver);
  await openRow(session, "c-design");
});

after(async () => {
  await parts?.driver.stop();
  parts?.devserver.stop();
});

/** Opens the velmo dialog with "/velmo" and waits until the calendar answered. */
async function openVelmo() {
  await sendMessage(session, "/velmo");
  await session.waitForDialog("dialog");
  await session.waitFor("return !!document.querySelector('.bv-velmo') && !document.querySelector('.bv-velmo[data-busy]');");
}

const closeDialog = async () => {
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[role=dialog]');");
};

test("not connected: the notice replaces the form, and Open Integrations opens the workspace's page", async () => {
  await parts.devserver.control("/faults", { path: `${CHAT}/velmo/calendar`, method: "GET", times: 1, body: { data: { connected: false } }, status: 200 });
  await openVelmo();
  const shown = await session.execute(
    "const d = document.querySelector('[role=dialog]'); return { notice: d.querySelector('.bv-velmo-notice b')?.textContent, form: !!d.querySelector('.bv-velmo-form'), start: [...d.querySelectorAll('button')].some((b) => b.textContent.includes('Start on Google Meet')) };",
  );
  assert.deepEqual(shown, { notice: "Google Calendar is not connected", form: false, start: false });
  await screenshotBothGrounds(session, "e2e-velmo-not-connected.png");
  await session.clickButton("Open Integrations", 20000, "//*[@role='dialog']");
  const opened = await parts.browser.next();
  assert.match(opened, /^https?:\/\/[^/]+\/w\/harbour\/settings\/integrations$/);
  await closeDialog();
});

test("a booking answered CALENDAR_RECONNECT shows the reconnect notice above the form", async () => {
  await parts.devserver.control("/faults", {
    path: `${CHAT}/channels/c-design/velmo`,
    method: "POST",
    times: 1,
    status: 409,
    body: { message: "Reconnect the calendar.", error: "CALENDAR_RECONNECT" },
  });
  await openVelmo();
  await session.type(await session.find("[role=dialog] input[name='velmo-emails']"), "guest@partner.example");
  await session.clickButton("Start on Google Meet", 20000, "//*[@role='dialog']");
  const order = await session.waitFor(
    "const n = document.querySelector('[role=dialog] .bv-velmo-notice'); const f = document.querySelector('[role=dialog] .bv-velmo-form'); return n && f && { title: n.querySelector('b').textContent, above: !!(n.compareDocumentPosition(f) & Node.DOCUMENT_POSITION_FOLLOWING), error: document.querySelector('[role=dialog] .bv-velmo-error')?.textContent ?? null };",
  );
  assert.deepEqual(order, { title: "Google Calendar needs reconnecting", above: true, error: null });
  const posts = (await requests(parts.devserver, `${CHAT}/channels/c-design/velmo`)).filter((r) => r.method === "POST");
  assert.deepEqual(
    posts.map((r) => [r.status, r.body.emails]),
    [[409, ["guest@partner.example"]]],
  );
  await screenshotBothGrounds(session, "e2e-velmo-reconnect.png");
  await closeDialog();
});

test("Ben starts a call inviting Ana: her card says she is invited and that it is live", async () => {
  await as(parts.devserver, "u-ben", "velmo", { channelId: "c-design", userIds: ["u-ana"], title: "Buoy icon review" });
  const card = await session.waitFor(
    "const c = [...document.querySelectorAll('.bv-main .bv-call-card')].find((x) => x.textContent.includes('Buoy icon review')); return c && { head: c.querySelector('.bv-call-card-head').textContent, live: c.hasAttribute('data-live') };",
    { timeout: 30000 },
  );
  assert.match(card.head, /Velmo · Google Meet/);
  assert.match(card.head, /Live/);
  assert.match(card.head, /You're invited/);
  assert.equal(card.live, true);
  await session.execute("[...document.querySelectorAll('.bv-main .bv-call-card')].at(-1).scrollIntoView({ block: 'center' }); return true;");
  await session.click(await session.findXPath("(//div[contains(@class,'bv-call-card')])[last()]//button[normalize-space()='Join with Google Meet']"));
  assert.match(await parts.browser.next(), /^https:\/\/meet\.example\.invalid\//);
});
