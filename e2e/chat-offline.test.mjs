// The chat while its service cannot be reached, in the real program: a start
// with no answer at all opens the last session's snapshot, the retry and the
// reload after a reconnection bring what was posted meanwhile; without a
// snapshot, the access screen and Try again; in a large workspace, the
// conversation on screen stays while the load fills the lists.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  as,
  CHAT,
  connection,
  openChat,
  openRow,
  removeIndexedDb,
  requests,
  startChat,
  stored,
  waitForMessage,
  waitForSidebar,
} from "./chat-journey.mjs";
import { waitUntil } from "./harness.mjs";

let devserver, driver, session, token;

before(async () => {
  ({ devserver, driver, token } = await startChat());
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

/** Every chat route closes its connection unanswered: the client sees status 0 at once. */
const cutChat = () => devserver.control("/faults", { path: `${CHAT}/*`, closeUnanswered: true });
/** Nothing of the service answers, the session check included: a machine without a network. */
const cutEverything = () => devserver.control("/faults", { path: "/api/*", closeUnanswered: true });
const mendAll = () => devserver.control("/faults", undefined, "DELETE");
const listLoads = async () => (await requests(devserver, `${CHAT}/channels`)).filter((r) => r.status === 200 && /kind=channel/.test(r.target)).length;
const online = () => session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Online'", { timeout: 30000 });
const shownConversation = () => session.execute("return document.querySelector('.bv-main')?.dataset.conversation ?? null");

/** Waits until the local cache's snapshot has `active` open and, with `cached`, that conversation's page. */
async function snapshotSaved(active, cached = false) {
  await waitUntil(
    async () => {
      const snapshot = JSON.parse((await stored(session, "u-ana:ws-harbour:snapshot")) ?? "null");
      return snapshot?.active === active && (!cached || (await stored(session, `u-ana:ws-harbour:m:${active}`)) !== null);
    },
    { timeout: 30000, what: `a snapshot with ${active} open` },
  );
}

/** Waits until the request log shows a load of the channel list after `count` of them. */
async function loadsAbove(count) {
  for (const end = Date.now() + 15000; Date.now() < end; await new Promise((r) => setTimeout(r, 200)))
    if ((await listLoads()) > count) return;
  assert.fail("no fresh load of the conversation list");
}

test("a start with no network: the last session from its snapshot, then the load and what came meanwhile", async () => {
  session = await openChat(driver);
  await openRow(session, "c-design");
  await session.waitFor("return document.querySelectorAll('.bv-main .bv-msg').length > 0", { timeout: 30000 });
  await snapshotSaved("c-design", true);
  await session.close();

  await cutEverything();
  session = await driver.session();
  await waitForSidebar(session);
  await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === 'c-design'");
  assert.deepEqual(await connection(session), { text: "Reconnecting", down: true });
  // The cached rows show, and the page the service did not answer says nothing over them.
  await session.waitFor("return document.querySelectorAll('.bv-main .bv-msg').length > 0", { timeout: 30000 });
  const page = `${CHAT}/channels/c-design/messages`;
  await waitUntil(async () => (await requests(devserver, page)).some((r) => r.path === page && r.status === 0), {
    what: "the unanswered page of c-design",
  });
  for (const end = Date.now() + 3000; Date.now() < end; await new Promise((r) => setTimeout(r, 250))) {
    const shown = await session.execute("return [...document.querySelectorAll('.bv-toast')].map((t) => t.textContent)");
    assert.ok(!shown.some((t) => t.includes("Could not reach Torvane")), `a toast over cached rows: ${shown}`);
  }
  await session.screenshot("e2e-chat-offline.png");

  await as(devserver, "u-ben", "post", { channelId: "c-design", body: "Posted in design while Ana was offline" });
  const before = await listLoads();
  await mendAll();
  await online();
  await loadsAbove(before);
  await waitForMessage(session, "Posted in design while Ana was offline");
});

test("a dropped stream reconnects, loads again and shows what was posted in the open conversation meanwhile", async () => {
  const before = await listLoads();
  // Kept down until Ben has posted.
  const refused = await devserver.control("/faults", { path: `${CHAT}/ws-ticket`, status: 503 });
  await devserver.control("/sockets/drop", { userId: "u-ana" });
  await session.waitFor("return document.querySelector('.bv-connection')?.hasAttribute('data-down')", { timeout: 10000 });
  await as(devserver, "u-ben", "post", { channelId: "c-design", body: "Posted in design while Ana was cut off" });
  await devserver.control(`/faults/${refused.id}`, undefined, "DELETE");
  await online();
  await loadsAbove(before);
  await waitForMessage(session, "Posted in design while Ana was cut off", { timeout: 15000 });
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
  await mendAll();
  await session.clickButton("Try again");
  await waitForSidebar(session);
  assert.equal((await connection(session)).text.length > 0, true);
});

test("in a large workspace, the conversation opened while the load asks for what its first pages lack stays open", async () => {
  // The snapshot of this session knows the seeded channels, c-general open.
  await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === 'c-general'", { timeout: 30000 });
  await snapshotSaved("c-general");
  await session.close();
  // 130 newer channels fill the first pages; a starred one is asked for by id, slowly.
  await devserver.control("/generate", { conversations: 130, people: 0 });
  const r = await fetch(`${devserver.base}${CHAT}/preferences`, {
    method: "PATCH",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: JSON.stringify({ navigation: { starred: ["c-launch"] } }),
  });
  assert.equal(r.status, 200);
  await devserver.control("/requests", undefined, "DELETE");
  await devserver.control("/faults", { path: `${CHAT}/channels`, method: "GET", times: 2 });
  await devserver.control("/faults", { path: `${CHAT}/channels`, method: "GET", times: 1, delayMs: 12000 });

  session = await driver.session();
  await waitForSidebar(session);
  // Both first pages answered: the load now waits for the starred channel.
  const pages = async () => (await requests(devserver, `${CHAT}/channels`)).filter((x) => /kind=/.test(x.target) && x.status === 200).length;
  for (const end = Date.now() + 30000; (await pages()) < 2 && Date.now() < end; ) await new Promise((res) => setTimeout(res, 200));
  await openRow(session, "c-design");
  // The load lands: the generated channels show in the sidebar.
  await session.waitFor("return [...document.querySelectorAll('.bv-sidebar .bv-row-label')].some((l) => l.textContent.includes('crew-'))", {
    timeout: 40000,
  });
  assert.equal(await shownConversation(), "c-design");
  await session.screenshot("e2e-chat-large-workspace.png");
});
