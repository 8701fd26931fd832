// Desktop notifications from the open chat in the real program: Ben writes
// through the stand-in while Ana's window is hidden, the test's own
// notification server on the private bus records what reaches the desktop,
// and the test build's sound recorder what the page played.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { closeWindow, startNotificationServer, waitUntil, windowShown } from "./harness.mjs";
import { as, CHAT, openChat, openRow, row, startChat } from "./chat-journey.mjs";

let devserver, driver, session, server, token;

before(async () => {
  server = await startNotificationServer(["actions", "body", "body-markup"]);
  ({ devserver, driver, token } = await startChat());
  // Her sounds: "pop" in general, her own for direct messages and mentions.
  await asAna("PATCH", "/preferences", {
    notifications: { sound: "pop", sounds: { dms: "marimba", mentions: "glass", channels: "default" } },
  });
  session = await openChat(driver);
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
  server?.stop();
});

/** Ana's own call to the service's REST interface. */
async function asAna(method, path, body) {
  const r = await fetch(devserver.base + CHAT + path, {
    method,
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  assert.ok(r.ok, `${method} ${path}: ${r.status}`);
}

async function hide() {
  await session.waitFor("return document.hasFocus()");
  closeWindow();
  await session.waitFor("return !document.hasFocus()");
}

async function show() {
  assert.equal((await session.invoke("plugin:window|show")).ok, true);
  assert.equal((await session.invoke("plugin:window|set_focus")).ok, true);
  await waitUntil(() => windowShown(), { what: "the window to show" });
  await session.waitFor("return document.hasFocus()");
}

/** The sounds the page played, by file, in order (the test build's recorder). */
const sounds = () => session.execute("return window.__VELMO_SOUNDS__.played()");
const soundsSince = async (from) => (await sounds()).slice(from);

const notifiesSince = (from) => server.events.slice(from).filter((e) => e.event === "notify");
const settle = (ms = 1500) => new Promise((r) => setTimeout(r, ms));
let dmShown, dmPosted;

test("a direct message notifies while the window is hidden, its text as plain text", async () => {
  await hide();
  const from = server.events.length;
  const played = (await sounds()).length;
  dmPosted = await as(devserver, "u-ben", "post", { channelId: "d-ana-ben", body: "Lunch at 12? <b>&</b>" });
  dmShown = await server.next((e) => e.event === "notify", { from });
  assert.deepEqual(await soundsSince(played), ["velmo-marimba.wav"]);
  assert.equal(dmShown.appName, "Velmo");
  assert.equal(dmShown.summary, "Ben Okafor");
  // The server renders markup, so the text reaches it escaped.
  assert.equal(dmShown.body, "Lunch at 12? &lt;b&gt;&amp;&lt;/b&gt;");
  assert.deepEqual(dmShown.hints, { "desktop-entry": "com.torvane.velmo", "suppress-sound": true });
  await settle();
  assert.equal(notifiesSince(from).length, 1, "one notification, none of the web view's own beside it");
});

test("a mention in the open channel notifies while the window is hidden, with the channel in its title", async () => {
  // Open but out of sight: the page must know it has no focus.
  assert.equal(await session.execute("return document.querySelector('.bv-main')?.dataset.conversation"), "c-general");
  const from = server.events.length;
  const played = (await sounds()).length;
  await as(devserver, "u-ben", "post", { channelId: "c-general", body: "<@u-ana> can you check the notes?" });
  const shown = await server.next((e) => e.event === "notify", { from });
  assert.equal(shown.summary, "Ben Okafor in #general");
  assert.equal(shown.body, "@Ana Lindqvist can you check the notes?");
  assert.deepEqual(await soundsSince(played), ["velmo-glass.wav"]);
});

test("one of Ana's keywords in a channel notifies like a mention", async () => {
  await asAna("PATCH", "/preferences", { notifications: { keywords: ["deadline"] } });
  const from = server.events.length;
  await as(devserver, "u-ben", "post", { channelId: "c-general", body: "The Deadline moved to Friday." });
  const shown = await server.next((e) => e.event === "notify", { from });
  assert.equal(shown.summary, "Ben Okafor in #general");
  assert.equal(shown.body, "The Deadline moved to Friday.");
});

test("choosing a notification brings the window back on its conversation", async () => {
  assert.notEqual(await session.execute("return document.querySelector('.bv-main')?.dataset.conversation"), "d-ana-ben");
  server.action(dmShown.id, { token: "e2e-activation" });
  await waitUntil(() => windowShown(), { what: "the window to come back" });
  await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === 'd-ana-ben'");
  assert.equal((await row(session, "d-ana-ben")).active, true);
  // The message it told of, flashed in view.
  const flashed = await session.waitFor(
    `const r = document.getElementById(arguments[0]); const box = document.querySelector('.bv-main .bv-messages');
     if (!r || !box || !r.hasAttribute('data-flash')) return null;
     const a = r.getBoundingClientRect(), b = box.getBoundingClientRect();
     return { inView: a.top >= b.top && a.bottom <= b.bottom, text: r.querySelector('.bv-msg-body').textContent };`,
    { args: [`msg-${dmPosted.id}`], timeout: 15000 },
  );
  assert.deepEqual(flashed, { inView: true, text: "Lunch at 12? <b>&</b>" });
  await session.screenshot("e2e-notify-opened.png");
});

test("a muted channel stays quiet, even when Ana is named; a direct message still notifies", async () => {
  await show();
  await openRow(session, "c-launch");
  await asAna("PATCH", "/channels/c-design/notifications", { muted: true });
  await hide();
  const from = server.events.length;
  const played = (await sounds()).length;
  await as(devserver, "u-ben", "post", { channelId: "c-design", body: "<@u-ana> muted, are we?" });
  await as(devserver, "u-ben", "post", { channelId: "d-ana-ben", body: "Still on for lunch?" });
  const shown = await server.next((e) => e.event === "notify", { from });
  assert.equal(shown.summary, "Ben Okafor");
  assert.equal(shown.body, "Still on for lunch?");
  await settle();
  assert.deepEqual(
    notifiesSince(from).map((e) => e.summary),
    ["Ben Okafor"],
  );
  assert.deepEqual(await soundsSince(played), ["velmo-marimba.wav"]);
});

test("a pause from the bell holds notifications: the message only marks its row", async () => {
  await show();
  await session.click(await session.find("button.bv-bell"));
  await session.waitFor("return !!document.querySelector('.bv-bell-menu [role=menuitem]')");
  await session.click(await session.findXPath("//*[@role='menuitem'][normalize-space()='Pause for 30 minutes']"));
  await session.waitFor("return document.querySelector('button.bv-bell')?.hasAttribute('data-quiet')");
  await hide();
  const count = Number((await row(session, "d-ana-ben")).count ?? 0);
  const from = server.events.length;
  const played = (await sounds()).length;
  await as(devserver, "u-ben", "post", { channelId: "d-ana-ben", body: "Are you there?" });
  await session.waitFor(
    `return document.querySelector('.bv-row[data-conversation="d-ana-ben"] .bv-count')?.textContent.trim() === ${JSON.stringify(String(count + 1))}`,
  );
  await settle();
  assert.deepEqual(notifiesSince(from), []);
  assert.deepEqual(await soundsSince(played), []);
});

test("Ctrl+/ opens the keyboard shortcuts sheet over the chat", async () => {
  await show();
  await session.chord("Control", "/");
  await session.waitForDialog("dialog");
  const sheet = await session.execute(
    `const d = document.querySelector("[role=dialog]");
     return { title: document.getElementById(d.getAttribute("aria-labelledby"))?.textContent, text: d.textContent };`,
  );
  assert.equal(sheet.title, "Keyboard shortcuts");
  assert.match(sheet.text, /What the keyboard does in Velmo\. Ctrl\/ opens this from anywhere\./);
  await session.screenshot("e2e-chat-shortcuts.png");
});
