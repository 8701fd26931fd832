// Booking a velmo in the real program against the seeded stand-in, as Ana in
// Stockholm: "/velmo" in the group with Chloé and Dev (whose zone the stand-in
// holds as a name nobody knows), the zone table, addresses refused by name
// with nothing sent, the booking, "Join" in the system browser, and the
// call's card with "Copy link" through the real clipboard.
process.env.TZ = "Europe/Stockholm";

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  CHAT,
  composerText,
  dismissToasts,
  openChat,
  openRow,
  pressToastButton,
  requests,
  screenshotBothGrounds,
  sendMessage,
  startChat,
  toastShown,
} from "./chat-journey.mjs";
import { settled } from "./dialog-steps.mjs";

let parts, session;
const GROUP = "d-crew3";

before(async () => {
  parts = await startChat({
    browser: true,
    before: async (devserver) => {
      const { token } = await devserver.control("/sign-in", { email: "dev@velmo.test" });
      const r = await fetch(devserver.base + "/api/me/profile", {
        method: "PATCH",
        headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
        body: JSON.stringify({ timezone: "Mars/Olympus_Mons" }),
      });
      assert.equal(r.status, 200);
    },
  });
  session = await openChat(parts.driver);
  await openRow(session, GROUP);
});

after(async () => {
  await parts?.driver.stop();
  parts?.devserver.stop();
});

const velmoPosts = async () => (await requests(parts.devserver, `${CHAT}/channels/${GROUP}/velmo`)).filter((r) => r.method === "POST");
const dialogError = () => session.execute("return [...document.querySelectorAll('[role=dialog] .bv-velmo-error')].map((e) => e.textContent).join(' | ');");

async function typeAddresses(text, enter = true) {
  const field = await session.find("[role=dialog] input[name='velmo-emails']");
  await session.type(field, text);
  if (enter) await session.chord("Enter");
}

test("/velmo opens the dialog; Schedule shows the zone table with Paris and the unknown zone", async () => {
  await sendMessage(session, "/velmo");
  await session.waitForDialog("dialog");
  await session.waitFor("return document.querySelector('[role=dialog] h2')?.textContent === 'Start a velmo' && !document.querySelector('.bv-velmo[data-busy]');");
  // A group's invitees start as its other members.
  const chips = await session.execute("return [...document.querySelectorAll('[role=dialog] .bv-invitees .bv-chip')].map((c) => c.textContent.trim());");
  assert.deepEqual(chips.length, 2, JSON.stringify(chips));
  await settled(async () => session.click(await session.findXPath("//*[@role='dialog']//button[normalize-space()='Schedule']")));
  const rows = await session.waitFor(
    "const t = document.querySelector('[role=dialog] table.bv-zones'); return t && [...t.querySelectorAll('tr')].map((r) => r.textContent);",
  );
  assert.match(rows[0], /^You \(Stockholm\)/);
  assert.ok(rows.some((r) => /^Chloé \(Paris\)/.test(r)), JSON.stringify(rows));
  assert.ok(rows.some((r) => r.startsWith("Dev") && r.includes("time zone unknown")), JSON.stringify(rows));
  assert.equal(rows.length, 3, JSON.stringify(rows));
  await screenshotBothGrounds(session, "e2e-velmo-zones.png");
});

test("a wrong address is refused by name, and a wrong word left in the field stops the booking", async () => {
  await typeAddresses("bad@x");
  await session.waitFor(`return document.body.textContent.includes('"bad@x" is not an email address.');`);
  await session.fill(await session.find("[role=dialog] input[name='velmo-emails']"), "guest@partner.example");
  await session.chord("Enter");
  await session.waitFor("return [...document.querySelectorAll('[role=dialog] .bv-chip')].some((c) => c.textContent.includes('guest@partner.example'));");
  assert.equal(await dialogError(), "");

  await typeAddresses("oops", false);
  await session.clickButton("Book the meeting", 20000, "//*[@role='dialog']");
  await session.waitFor(`return document.body.textContent.includes('"oops" is not an email address.');`);
  assert.ok(await session.execute("return !!document.querySelector('[role=dialog]');"));
  assert.deepEqual(await velmoPosts(), []);
});

test("the booking goes out once, its Join reaches the browser, and the card's link copies", async () => {
  // The wrong word goes, as a person deletes it.
  await session.click(await session.find("[role=dialog] input[name='velmo-emails']"));
  await session.chord("Control", "a");
  await session.chord("\uE003");
  await session.waitFor("return document.querySelector(\"[role=dialog] input[name='velmo-emails']\").value === '';");
  // The dialog opened at the next half hour, which may have passed by now
  // (the button then waits for a later time): the booking takes the day's
  // last half hour instead.
  await settled(async () => session.click(await session.findXPath("//*[@role='dialog']//select[@aria-label='Time']/option[last()]")));
  await session.waitFor("return document.querySelector(\"[role=dialog] select[aria-label='Time']\").value === '23:30';");
  await session.clickButton("Book the meeting", 20000, "//*[@role='dialog']");
  await pressToastButton(session, "Meeting booked for ", "Join");
  await session.waitFor("return !document.querySelector('[role=dialog]');", { timeout: 20000 });
  const posts = await velmoPosts();
  assert.equal(posts.length, 1);
  assert.equal(posts[0].status, 200);
  assert.deepEqual(posts[0].body.userIds.toSorted(), ["u-chloe", "u-dev"]);
  assert.deepEqual(posts[0].body.emails, ["guest@partner.example"]);
  assert.equal(typeof posts[0].body.startsAt, "string");
  const opened = await parts.browser.next(30000);
  assert.match(opened, /^https:\/\/meet\.example\.invalid\/[\w-]+$/);

  const card = await session.waitFor(
    "const c = [...document.querySelectorAll('.bv-main .bv-call-card')].at(-1); return c && { kind: c.querySelector('.bv-call-card-kind').textContent, when: c.querySelector('.bv-call-card-when').textContent, guests: c.querySelector('.bv-call-card-guests')?.textContent ?? '' };",
    { timeout: 20000 },
  );
  assert.equal(card.kind, "Meeting · Google Meet");
  // Booked at the next half hour, which may come while the journey runs.
  assert.match(card.when, /30 min( · starts in .+)?$/);
  assert.equal(card.guests, "+ 1 guest");
  await dismissToasts(session);
  await session.click(await session.findXPath("(//div[contains(@class,'bv-call-card')])[last()]//button[normalize-space()='Copy link']"));
  await toastShown(session, "Meet link copied");
  // What the clipboard holds comes back with a paste into the composer.
  const field = await session.find(".bv-main .bv-composer-input");
  await session.click(field);
  await session.chord("Control", "v");
  await session.waitFor("return (document.querySelector('.bv-main .bv-composer-input')?.textContent ?? '').includes(arguments[0]);", { args: [opened] });
  assert.equal((await composerText(session)).trim(), opened);
  await session.chord("Control", "a");
  await session.chord("\uE003");
  await screenshotBothGrounds(session, "e2e-call-card.png");
});
