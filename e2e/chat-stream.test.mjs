// The realtime stream of an open workspace in the real program, seen through
// the connection label, the sidebar and the stand-in's request log: drops,
// a stray frame, refused upgrades with their back-off, a refused ticket, and
// removal from the workspace.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, accountItem, as, connection, requests, row, withChat } from "./chat-journey.mjs";
import { closeWindow, startNotificationServer, waitUntil, windowShown } from "./harness.mjs";

let devserver, driver, session, desktop;
// A desktop with a panel for the tray icon, where a closed window goes.
before(async () => {
  desktop = await startNotificationServer();
});
after(() => desktop?.stop());
withChat((started) => ({ devserver, driver, session } = started));

const tickets = () => requests(devserver, `${CHAT}/ws-ticket`);
const sockets = () => devserver.control("/sockets?userId=u-ana");
const online = (timeout = 30000) =>
  session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Online'", { timeout });
const down = (timeout = 10000) => session.waitFor("return document.querySelector('.bv-connection')?.hasAttribute('data-down')", { timeout });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Ana puts the window away and brings it back, which hides and then shows and focuses the page. */
async function awayAndBack() {
  await session.waitFor("return document.hasFocus()");
  closeWindow();
  await session.waitFor("return !document.hasFocus() && document.visibilityState === 'hidden'");
  assert.equal((await session.invoke("plugin:window|show")).ok, true);
  assert.equal((await session.invoke("plugin:window|set_focus")).ok, true);
  await waitUntil(() => windowShown(), { what: "the window back" });
  await session.waitFor("return document.hasFocus() && document.visibilityState === 'visible'");
}

test("online with one socket that answers the pings", async () => {
  await online();
  const open = await sockets();
  assert.equal(open.length, 1);
  // The stand-in pings every second; a starved page may answer late.
  let pongs = 0;
  for (const end = Date.now() + 15000; pongs < 1 && Date.now() < end; await sleep(250)) pongs = (await sockets())[0]?.pongs ?? 0;
  assert.ok(pongs >= 1, "pongs reach the stand-in");
});

test("a dropped socket: Reconnecting, then Online on one new ticket; what came meanwhile shows", async () => {
  const before = (await tickets()).length;
  await devserver.control("/sockets/drop", { userId: "u-ana" });
  await as(devserver, "u-ben", "post", { channelId: "c-launch", body: "Posted while you were away." });
  await down();
  await session.screenshot("chat-reconnecting.png");
  await online();
  assert.equal((await tickets()).length, before + 1);
  assert.equal((await sockets()).length, 1);
  await session.waitFor("return document.querySelector('.bv-row[data-conversation=\"c-launch\"]')?.hasAttribute('data-unread')", { timeout: 15000 });
});

test("a frame that is not JSON changes nothing", async () => {
  const before = (await tickets()).length;
  await devserver.control("/sockets/push", { userId: "u-ana", text: "{not json" });
  await sleep(1500);
  assert.deepEqual(await connection(session), { text: "Online", down: false });
  assert.equal((await tickets()).length, before);
  assert.equal((await sockets()).length, 1);
});

test("refused upgrades back off 1, 2, 4 and 8 s before the stream is up again", async () => {
  const before = (await tickets()).length;
  await devserver.control("/faults", { path: "/api/chat/ws", status: 503, times: 3 });
  const dropped = Date.now();
  await devserver.control("/sockets/drop", { userId: "u-ana" });
  // The label may still read "Online" before the drop is noticed: wait for
  // the fourth ticket (the upgrade that is let through) before looking.
  for (const end = Date.now() + 60000; (await tickets()).length < before + 4 && Date.now() < end; )
    await new Promise((r) => setTimeout(r, 250));
  await online(60000);
  const asked = (await tickets()).slice(before).map((r) => Date.parse(r.at));
  assert.equal(asked.length, 4, `${asked.length} tickets`);
  // Jitter only lengthens a wait; the log's times have millisecond steps.
  const gaps = [asked[0] - dropped, ...asked.slice(1).map((t, i) => t - asked[i])];
  [1000, 2000, 4000, 8000].forEach((least, i) => assert.ok(gaps[i] >= least - 150, `gap ${i}: ${gaps[i]} ms`));
});

test("a refused ticket is final until the workspace opens again", async () => {
  const before = (await tickets()).length;
  await devserver.control("/faults", { path: `${CHAT}/ws-ticket`, status: 403, times: 1 });
  await devserver.control("/sockets/drop", { userId: "u-ana" });
  await down();
  await waitUntil(async () => (await tickets()).length > before, { what: "the refused ticket" });
  // Back at the window a dropped stream connects at once; a refused one does not.
  await awayAndBack();
  assert.equal((await connection(session)).down, true);

  await accountItem(session, "Switch workspace");
  await session.waitFor("return !!document.querySelector('.bv-picker button.bv-ws-row')");
  await session.click(await session.find("button.bv-ws-row"));
  await online();
  // Nothing asked between the refusal and the workspace opening again.
  assert.deepEqual((await tickets()).slice(before).map((r) => r.status), [403, 200]);
  assert.equal((await row(session, "c-general")) !== undefined, true);
});

test("removal from the workspace ends access", async () => {
  await as(devserver, "u-ana", "remove", {});
  await session.waitFor("return document.querySelector('.bv-access')?.dataset.kind === 'removed'", { timeout: 15000 });
  assert.match(await session.execute("return document.querySelector('.bv-access').textContent"), /Access ended/);
  await session.screenshot("chat-removed.png");
});
