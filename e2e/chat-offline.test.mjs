// The chat while its service cannot be reached, in the real program: the
// last session's snapshot from the local cache, the retry and the reload
// after a reconnection; without a snapshot, the access screen and Try again.
import assert from "node:assert/strict";
import { readdirSync, rmSync, statSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { CHAT, connection, openChat, openRow, requests, startChat, waitForSidebar } from "./chat-journey.mjs";

let devserver, driver, session;

before(async () => {
  ({ devserver, driver } = await startChat());
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

/** Every chat route closes its connection unanswered: the client sees status 0 at once. */
const cutChat = () => devserver.control("/faults", { path: `${CHAT}/*`, closeUnanswered: true });
const listLoads = async () => (await requests(devserver, `${CHAT}/channels`)).filter((r) => r.status === 200 && /kind=channel/.test(r.target)).length;

/** Waits until the request log shows a load of the channel list after `count` of them. */
async function loadsAbove(count) {
  for (const end = Date.now() + 15000; Date.now() < end; await new Promise((r) => setTimeout(r, 200)))
    if ((await listLoads()) > count) return;
  assert.fail("no fresh load of the conversation list");
}

/** The web view's stored databases, wherever the program's data folders put them. */
function removeIndexedDb(dir = process.env.HOME) {
  for (const name of readdirSync(dir)) {
    const full = path.join(dir, name);
    if (!statSync(full, { throwIfNoEntry: false })?.isDirectory()) continue;
    if (name === "indexeddb" || name === "IndexedDB") rmSync(full, { recursive: true, force: true });
    else removeIndexedDb(full);
  }
}

test("offline at start: the snapshot with the last conversation, then the load once the service answers", async () => {
  session = await openChat(driver);
  await openRow(session, "c-design");
  // The snapshot is written a second after the last change; the prefetch
  // after the load keeps changing things for a few seconds.
  await new Promise((r) => setTimeout(r, 8000));
  await session.close();

  await cutChat();
  session = await driver.session();
  await waitForSidebar(session);
  await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === 'c-design'");
  assert.deepEqual(await connection(session), { text: "Reconnecting", down: true });
  await session.screenshot("e2e-chat-offline.png");

  const before = await listLoads();
  await devserver.control("/faults", undefined, "DELETE");
  await session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Online'", { timeout: 30000 });
  await loadsAbove(before);
});

test("a dropped stream reconnects and loads again", async () => {
  const before = await listLoads();
  await devserver.control("/sockets/drop", { userId: "u-ana" });
  await session.waitFor("return document.querySelector('.bv-connection')?.hasAttribute('data-down')", { timeout: 10000 });
  await session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Online'", { timeout: 30000 });
  await loadsAbove(before);
});

test("offline with no snapshot: the access screen, and Try again opens the chat", async () => {
  await session.close();
  session = undefined;
  removeIndexedDb();
  await cutChat();
  session = await driver.session();
  await session.waitFor("return document.querySelector('.bv-access')?.dataset.kind === 'error'", { timeout: 60000 });
  assert.match(await session.execute("return document.querySelector('.bv-access').textContent"), /Signal lost/);
  await session.screenshot("e2e-chat-access.png");
  await devserver.control("/faults", undefined, "DELETE");
  await session.clickButton("Try again");
  await waitForSidebar(session);
  assert.equal((await connection(session)).text.length > 0, true);
});
