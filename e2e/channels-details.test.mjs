// A channel's details in the real program as Ana (owner), who made the
// private #harbour-ops with Chloé: adding and removing members, making Chloé
// an admin, her own notification setting and mute, then archiving it and
// restoring it from the archived side of the channel browser.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, requests, rows, toastShown, withChat } from "./chat-journey.mjs";
import { dialogGone, openDetails, restAs, settled, showArchived, xpathShown } from "./dialog-steps.mjs";

let devserver, driver, session, harbour;

withChat((started) => ({ devserver, driver, session } = started), {
  before: async (d) => {
    harbour = await restAs(d, "ana@velmo.test", "POST", `${CHAT}/channels`, {
      name: "harbour-ops",
      topic: "Berths, tides and the crane rota",
      isPrivate: true,
      memberIds: ["u-chloe"],
    });
  },
});

const member = (id) => `//li[contains(@class,'bv-member-row')][@data-member='${id}']`;
const memberIds = () =>
  session.execute("return [...document.querySelectorAll('[data-kind=details] .bv-member-row')].map((r) => r.dataset.member)");
const inAlert = "//*[@role='alertdialog']";

test("add Dev and Eli, remove Eli, make Chloé an admin", async () => {
  await openDetails(session, harbour.id);
  assert.deepEqual((await memberIds()).sort(), ["u-ana", "u-chloe"]);
  await session.clickButton("Add people");
  for (const name of ["Dev Patel", "Eli Novak"]) {
    // The people come a moment after the picker shows.
    const person = `//label[contains(@class,'bv-person-row')][.//b[normalize-space()=${JSON.stringify(name)}]]`;
    await xpathShown(session, person);
    await settled(async () => session.click(await session.findXPath(person)));
    await xpathShown(session, `${person}//*[@role='checkbox'][@data-state='checked']`);
  }
  await session.clickButton("Add 2");
  await toastShown(session, "Added");
  await dialogGone(session);
  const added = (await requests(devserver, `${CHAT}/channels/${harbour.id}/members`)).filter((e) => e.method === "POST");
  assert.deepEqual(added.map((e) => e.body), [{ userIds: ["u-dev", "u-eli"] }]);

  await openDetails(session, harbour.id);
  await session.waitFor("return document.querySelectorAll('[data-kind=details] .bv-member-row').length === 4");
  await settled(async () => session.click(await session.findXPath(`${member("u-eli")}//button[normalize-space()='Remove']`)));
  await toastShown(session, "Eli Novak removed from #harbour-ops");
  await session.waitFor("return !document.querySelector('[data-kind=details] .bv-member-row[data-member=u-eli]')");

  await settled(async () => session.click(await session.findXPath(`${member("u-chloe")}//button[normalize-space()='Make admin']`)));
  await toastShown(session, "Chloé Martin is an admin of #harbour-ops");
  await xpathShown(session, `${member("u-chloe")}//button[normalize-space()='Remove admin']`);
  const chloe = await session.execute(
    "return document.querySelector('[data-kind=details] .bv-member-row[data-member=u-chloe]').textContent",
  );
  assert.match(chloe, /Admin/);
  const log = await requests(devserver, `${CHAT}/channels/${harbour.id}/members/`);
  assert.deepEqual(
    log.map((e) => [e.method, e.path.split("/").at(-1), e.body ?? null]),
    [
      ["DELETE", "u-eli", null],
      ["PATCH", "u-chloe", { role: "admin" }],
    ],
  );
});

test("notify Nothing and Mute: one PATCH each, and the controls show them", async () => {
  await session.execute(
    `const select = document.querySelector('select[aria-labelledby=bv-details-notify]');
     select.value = 'nothing';
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
  );
  await session.waitFor("return document.querySelector('select[aria-labelledby=bv-details-notify]').value === 'nothing'");
  await settled(async () => session.click(await session.find("button[role=switch][aria-labelledby=bv-details-mute]")));
  await session.waitFor("return document.querySelector('button[role=switch][aria-labelledby=bv-details-mute]').getAttribute('aria-checked') === 'true'");
  const log = await requests(devserver, `${CHAT}/channels/${harbour.id}/notifications`);
  assert.deepEqual(
    log.map((e) => [e.method, e.body]),
    [
      ["PATCH", { notify: "nothing" }],
      ["PATCH", { muted: true }],
    ],
  );
  const shown = await session.execute(
    "const s = document.querySelector('select[aria-labelledby=bv-details-notify]'); return s.options[s.selectedIndex].textContent",
  );
  assert.equal(shown, "Nothing");
  await session.screenshot("e2e-details-members.png");
});

test("archive #harbour-ops, find it under Archived and restore it", async () => {
  await session.clickButton("Archive");
  await session.waitForDialog();
  assert.match(await session.execute("return document.querySelector('[role=alertdialog]').textContent"), /Archive #harbour-ops\?/);
  await session.clickButton("Archive", 20000, inAlert);
  await toastShown(session, "#harbour-ops archived");
  await dialogGone(session);
  await session.waitFor("return !document.querySelector('.bv-sidebar .bv-row[data-conversation=\"' + arguments[0] + '\"]')", {
    args: [harbour.id],
  });

  await settled(async () => session.click(await session.findXPath("//button[contains(@class,'bv-row')][.//span[normalize-space()='Browse channels']]")));
  await showArchived(session);
  const row = `//li[contains(@class,'bv-browse-row')][@data-channel='${harbour.id}']`;
  await xpathShown(session, row);
  await settled(async () => session.click(await session.findXPath(`${row}//button[normalize-space()='View']`)));
  await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === arguments[0]", { args: [harbour.id] });

  await settled(async () => session.click(await session.find("button.bv-conv-title")));
  await session.waitFor("return !!document.querySelector('[data-slot=dialog-content][data-kind=details]')");
  await session.clickButton("Restore");
  await session.waitForDialog();
  await session.clickButton("Restore", 20000, inAlert);
  await toastShown(session, "#harbour-ops restored");
  await dialogGone(session);
  await session.waitFor("return !!document.querySelector('.bv-sidebar .bv-row[data-conversation=\"' + arguments[0] + '\"]')", {
    args: [harbour.id],
  });
  const calls = (await requests(devserver, `${CHAT}/channels/${harbour.id}/`)).filter((e) => /\/(un)?archive$/.test(e.path));
  assert.deepEqual(
    calls.map((e) => e.path.split("/").at(-1)),
    ["archive", "unarchive"],
  );
  assert.ok((await rows(session)).some((r) => r.id === harbour.id && r.label === "harbour-ops"));
});
