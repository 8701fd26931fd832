// The client core's chat state in the real web view, through a test page
// run inside the app's own page: the realtime stream opens ws:// to the
// stand-in from the secure app origin, and what the local cache keeps
// (unsent messages, drafts) survives a restart of the program.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { buildPageScript } from "./gallery-site.mjs";
import { Driver, startDevserver, storeSignedInToken } from "./harness.mjs";

const WS = "ws-harbour";
let driver, session, devserver, page;

/** Starts the program and puts the test page into its own page. */
async function openProgram() {
  await session?.close();
  session = await driver.session();
  await session.waitFor("return document.readyState === 'complete'");
  assert.equal(await session.url(), "app://localhost/index.html");
  await session.execute(`${page}; return true;`);
}

const check = (call, args = []) => session.executeAsync(
  `Promise.resolve(window.velmoChatCheck.${call}).then(done, (e) => done({ error: String(e) }));`,
  args,
);

before(async () => {
  const started = await Promise.allSettled([
    buildPageScript("core/demo/chatCheck.ts"),
    startDevserver(["--seed", "--ping-ms", "1000"]),
    Driver.start(),
  ]);
  [page, devserver, driver] = started.map((s) => s.value);
  const failed = started.find((s) => s.status === "rejected");
  if (failed) throw failed.reason;
  // A second workspace keeps the program at its picker: the test page's
  // store is then the only chat in the page.
  await devserver.control("/workspaces", { name: "Dry Dock", members: ["u-ana"] });
  await storeSignedInToken(devserver, "ana@velmo.test");
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

/** Asks again every 100 ms until `done` holds or 10 s pass; gives the last answer. */
async function until(ask, done) {
  let last;
  for (const end = Date.now() + 10000; Date.now() < end; await new Promise((r) => setTimeout(r, 100))) {
    last = await ask();
    if (done(last)) break;
  }
  return last;
}

const tickets = async () =>
  (await devserver.control(`/requests?prefix=/api/workspaces/${WS}/chat/ws-ticket`)).length;

test("the realtime stream opens ws:// from the app origin, answers pings and comes back after a drop", async () => {
  await openProgram();
  await devserver.control("/requests", undefined, "DELETE");
  await check("connect(arguments[0])", [WS]);
  await session.waitFor("return window.velmoChatCheck.seen().statuses.includes(true)", { timeout: 20000 });

  // One socket at the stand-in, answering its one-second pings.
  const sockets = await until(() => devserver.control("/sockets?userId=u-ana"), (s) => s.length === 1 && s[0].pongs >= 2);
  assert.equal(sockets.length, 1, JSON.stringify(sockets));
  assert.ok(sockets[0].pongs >= 2, JSON.stringify(sockets));
  const upgrades = await devserver.control("/requests?prefix=/api/chat/ws");
  assert.deepEqual(upgrades.map((r) => [r.status, r.authUser]), [[101, "u-ana"]]);

  await devserver.control("/as/u-ben/post", { channelId: "c-general", body: "Ahoy" });
  await session.waitFor("return window.velmoChatCheck.seen().frames.includes('chat.message')");
  const seen = await session.execute("return window.velmoChatCheck.seen()");
  assert.ok(!seen.frames.includes("ping"), "pings never reach listeners");

  // Dropped by the service: reconnects with a new ticket and reports the reconnection.
  await devserver.control("/sockets/drop", { userId: "u-ana" });
  await session.waitFor(
    "const s = window.velmoChatCheck.seen(); return s.reconnects === 1 && s.statuses.join() === 'true,false,true';",
    { timeout: 20000 },
  );
  assert.equal(await tickets(), 2);

  await check("close()");
  assert.deepEqual(await until(() => devserver.control("/sockets?userId=u-ana"), (s) => s.length === 0), []);
});

test("an unsent message and a draft survive a restart, and the message goes out once", async () => {
  await openProgram();
  const messages = `/api/workspaces/${WS}/chat/channels/c-general/messages`;
  const fault = await devserver.control("/faults", { path: messages, method: "POST", status: 503 });
  await check("saveDrafts(arguments[0], arguments[1], arguments[2])", ["u-ana", WS, { "c-general:": "half a thought" }]);
  const clientId = await check("send(arguments[0], arguments[1], arguments[2], arguments[3])", [
    "u-ana",
    WS,
    "c-general",
    "Written before the restart",
  ]);
  assert.match(clientId, /^c_[0-9a-f]{32}$/);
  // Queued and stored; the service keeps failing it.
  let stored = await until(() => check("stored(arguments[0], arguments[1])", ["u-ana", WS]), (s) => s.outbox?.length === 1);
  assert.equal(stored.outbox?.length, 1, JSON.stringify(stored));

  // Restart with the service still failing: the message is still waiting.
  await openProgram();
  stored = await check("stored(arguments[0], arguments[1])", ["u-ana", WS]);
  assert.deepEqual(stored.drafts, { "c-general:": "half a thought" });
  assert.deepEqual(
    stored.outbox.map((e) => [e.clientId, e.body, e.failed]),
    [[clientId, "Written before the restart", false]],
  );

  await devserver.control(`/faults/${fault.id}`, undefined, "DELETE");
  await check("resume(arguments[0], arguments[1])", ["u-ana", WS]);
  await session.waitFor("return window.velmoChatCheck.delivered().length === 1", { timeout: 15000 });
  const posts = (await devserver.control(`/requests?prefix=${messages}`)).filter((r) => r.method === "POST" && r.status === 200);
  assert.deepEqual(posts.map((r) => r.authUser), ["u-ana"]);
  stored = await until(() => check("stored(arguments[0], arguments[1])", ["u-ana", WS]), (s) => s.outbox?.length === 0);
  assert.deepEqual(stored.outbox, []);
});
