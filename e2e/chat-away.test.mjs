// Messages queued when Ana leaves: an explicit sign-out gives them up for
// good; a switch to another workspace only holds them until she is back in
// Harbour Crew, where they go out once.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  CHAT,
  OPEN_WORKSPACE,
  accountItem,
  enterWorkspace,
  messagePosts,
  openChat,
  openRow,
  requests,
  rows,
  sendMessage,
  signInFromForm,
  startChat,
  storedMessages,
  waitForMessage,
} from "./chat-journey.mjs";
import { waitUntil } from "./harness.mjs";

let devserver, driver, session, browser, dock;
const POSTS = `${CHAT}/channels/c-general/messages`;

before(async () => {
  ({ devserver, driver, browser } = await startChat({
    browser: true,
    before: async (d) => {
      dock = await d.control("/workspaces", { name: "Dry Dock", members: ["u-ana", "u-ben"] });
    },
  }));
  session = await driver.session();
  await enterWorkspace(session, "Harbour Crew");
  await openRow(session, "c-general");
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

async function switchWorkspace() {
  await accountItem(session, "Switch workspace");
  await session.waitFor("return !!document.querySelector('.bv-picker[data-phase=\"ready\"]')");
}

const refuse = () => devserver.control("/faults", { path: POSTS, method: "POST", status: 503 });
const stand = (text) => storedMessages(devserver, "c-general").then((list) => list.filter((m) => m.body === text));
const shown = (text) =>
  session.execute(
    "return [...document.querySelectorAll('.bv-main .bv-msg-body')].filter((b) => b.textContent.includes(arguments[0])).length",
    [text],
  );

test("a message queued at an explicit sign-out is never sent", async () => {
  const GIVEN_UP = "Queued when Ana signed out";
  const fault = await refuse();
  await sendMessage(session, GIVEN_UP);
  await waitForMessage(session, GIVEN_UP, { where: "row.pending === 'sending'" });

  await accountItem(session, "Sign out");
  await session.waitForDialog();
  await session.clickButton("Sign out", 20000, "//*[@role='alertdialog']");
  await session.waitFor("return !!document.querySelector('.bv-signin[data-phase=\"form\"]')");
  await devserver.control(`/faults/${fault.id}`, undefined, "DELETE");

  await signInFromForm(session, browser, "ana@velmo.test");
  await enterWorkspace(session, "Harbour Crew");
  await openRow(session, "c-general");
  // A scope sends in order, restored entries first: once a new message is
  // through, an old one left in the outbox would have gone before it.
  await sendMessage(session, "Back after signing out");
  await waitForMessage(session, "Back after signing out", { where: "row.pending === null" });
  assert.equal((await stand("Back after signing out")).length, 1);
  assert.deepEqual(await stand(GIVEN_UP), []);
  assert.equal(await shown(GIVEN_UP), 0);
});

test("a message queued when switching workspaces waits until Harbour Crew is open again, then goes out once", async () => {
  const HELD = "Queued before the switch";
  const sentBefore = (await messagePosts(devserver, "c-general")).filter((r) => r.status === 200).length;
  const fault = await refuse();
  await sendMessage(session, HELD);
  await waitForMessage(session, HELD, { where: "row.pending === 'sending'" });

  const switched = (await requests(devserver, "/api/")).at(-1)?.seq ?? 0;
  await switchWorkspace();
  await enterWorkspace(session, "Dry Dock");
  await session.waitFor(`return ${OPEN_WORKSPACE} === arguments[0]`, { args: [dock.id] });
  await devserver.control(`/faults/${fault.id}`, undefined, "DELETE");
  // Away in Dry Dock, its stream up (whose ready sends again what its outbox
  // holds) and a message of its own through: Harbour Crew's has gone nowhere.
  await waitUntil(async () => (await devserver.control("/sockets?userId=u-ana")).some((s) => s.workspaceId === dock.id), {
    what: "Dry Dock's stream",
  });
  const general = (await rows(session)).find((r) => r.label.includes("general"));
  await openRow(session, general.id);
  await sendMessage(session, "Hello from Dry Dock");
  await waitForMessage(session, "Hello from Dry Dock", { where: "row.pending === null" });
  // Since the switch the service took one message, Dry Dock's, beside the tries the fault turned away.
  const sentSince = (await requests(devserver, "/api/workspaces/")).filter(
    (r) => r.seq > switched && r.method === "POST" && r.path.endsWith("/messages") && r.fault !== fault.id,
  );
  assert.deepEqual(sentSince.map((r) => r.body?.body), ["Hello from Dry Dock"]);
  assert.equal((await messagePosts(devserver, "c-general")).filter((r) => r.status === 200).length, sentBefore);
  assert.deepEqual(await stand(HELD), []);

  await switchWorkspace();
  await enterWorkspace(session, "Harbour Crew");
  await openRow(session, "c-general");
  await waitForMessage(session, HELD, { timeout: 60000, where: "row.pending === null" });
  await waitUntil(async () => (await stand(HELD)).length > 0, { what: "the held message at the stand-in" });
  const kept = await stand(HELD);
  assert.deepEqual(kept.map((m) => m.senderId), ["u-ana"]);
  assert.equal(await shown(HELD), 1);
});
