// Leaving a channel as its last admin in the real program: Ana opens Leave on
// #harbour-ops while Chloé is an admin too, Chloé steps down meanwhile, and
// the service's "LAST_ADMIN" turns the dialog into the hand-over. Then Ben
// archives #design while Ana looks at it.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, as, openRow, requests, rows, toastShown, withChat } from "./chat-journey.mjs";
import { dialogGone, openDetails, restAs, settled } from "./dialog-steps.mjs";

let devserver, driver, session, harbour;

withChat((started) => ({ devserver, driver, session } = started), {
  before: async (d) => {
    harbour = await restAs(d, "ana@velmo.test", "POST", `${CHAT}/channels`, {
      name: "harbour-ops",
      topic: "",
      isPrivate: true,
      memberIds: ["u-chloe", "u-dev"],
    });
    await restAs(d, "ana@velmo.test", "PATCH", `${CHAT}/channels/${harbour.id}/members/u-chloe`, { role: "admin" });
  },
});

const alertText = () => session.execute("return document.querySelector('[role=alertdialog]')?.textContent ?? ''");

test("Leave meets LAST_ADMIN after Chloé steps down: Make admin & leave with Dev", async () => {
  await openDetails(session, harbour.id);
  await session.clickButton("Leave");
  await session.waitForDialog();
  await session.waitFor("return document.querySelector('[role=alertdialog]')?.textContent.includes('Leave #harbour-ops?')");
  // The dialog counted two admins; Chloé steps down before Ana confirms.
  await as(devserver, "u-chloe", "role", { channelId: harbour.id, userId: "u-chloe", role: "member" });
  await session.clickButton("Leave", 20000, "//*[@role='alertdialog']");
  await session.waitFor("return document.querySelector('[role=alertdialog]')?.hasAttribute('data-last-admin')");
  assert.match(await alertText(), /You're the last admin of #harbour-ops/);
  assert.match(await alertText(), /2 people are still in it: /);
  await session.waitFor("return document.querySelectorAll('[role=alertdialog] .bv-member-row').length === 2");
  await session.waitForDialog();
  await session.screenshot("e2e-last-admin.png");
  const refused = (await requests(devserver, `${CHAT}/channels/${harbour.id}/leave`)).map((e) => [e.status, e.body]);
  assert.deepEqual(refused, [[409, {}]]);

  await settled(async () =>
    session.click(
      await session.findXPath("//*[@role='alertdialog']//li[@data-member='u-dev']//button[normalize-space()='Make admin & leave']"),
    ),
  );
  await toastShown(session, "You left #harbour-ops — Dev Patel is an admin of it now");
  await dialogGone(session);
  const leaves = (await requests(devserver, `${CHAT}/channels/${harbour.id}/leave`)).map((e) => [e.status, e.body]);
  assert.deepEqual(leaves.at(-1), [200, { admin: "u-dev" }]);
  await session.waitFor("return !document.querySelector('.bv-sidebar .bv-row[data-conversation=\"' + arguments[0] + '\"]')", {
    args: [harbour.id],
  });
  const dev = await restAs(devserver, "dev@velmo.test", "GET", `${CHAT}/channels/${harbour.id}/members`);
  assert.deepEqual(
    dev.items.map((m) => [m.userId, m.channelRole]).sort(),
    [
      ["u-chloe", "member"],
      ["u-dev", "admin"],
    ],
  );
});

test("Ben archives #design while Ana looks at it: it leaves the sidebar", async () => {
  await openRow(session, "c-design");
  await as(devserver, "u-ben", "archive", { channelId: "c-design", on: true });
  await session.waitFor("return !document.querySelector('.bv-sidebar .bv-row[data-conversation=\"c-design\"]')");
  assert.ok(!(await rows(session)).some((r) => r.id === "c-design"));
});
