// Channels in the real program as Ana (owner): a private channel made with
// Chloé after the service refused a name, then browsing, joining and the
// archived side.
import assert from "node:assert/strict";
import { test } from "node:test";

import { CHAT, requests, rows, withChat } from "./chat-journey.mjs";
import { settled, showArchived } from "./dialog-steps.mjs";

let devserver, driver, session;
withChat((started) => ({ devserver, driver, session } = started));

const dialogText = () => session.execute("return document.querySelector('[data-slot=dialog-content]')?.textContent ?? ''");

test("a private #harbour-ops with Chloé; the refused name shows the service's message", async () => {
  await settled(async () => session.click(await session.find('button.bv-section-action[aria-label="Create a channel"]')));
  const name = await session.find("#ch-name");
  await settled(() => session.fill(name, "Harbour Ops"));
  await settled(async () => session.click(await session.findXPath("//div[contains(@class,'bv-pref-row')][.//span[normalize-space()='Private']]//button[@role='switch']")));
  await settled(async () => session.fill(await session.find('input[aria-label="Search people"]'), "chl"));
  await settled(async () => session.click(await session.findXPath("//label[contains(@class,'bv-person-row')][.//b[normalize-space()='Chloé Martin']]")));
  await session.screenshot("e2e-channel-create.png");
  await session.clickButton("Create channel");
  await session.waitFor("return document.querySelector('[role=alert]')?.textContent.includes('lower-case letters')");
  await settled(() => session.fill(name, "harbour-ops"));
  await session.clickButton("Create channel");
  await session.waitFor("return !document.querySelector('[data-slot=dialog-content]')");
  const made = (await requests(devserver, `${CHAT}/channels`)).filter((e) => e.method === "POST" && e.path === `${CHAT}/channels`);
  assert.deepEqual(made.at(-1).body, { name: "harbour-ops", topic: "", isPrivate: true, memberIds: ["u-chloe"] });
  assert.deepEqual(made[0].body.name, "Harbour Ops");
  await session.waitFor("return [...document.querySelectorAll('.bv-row .bv-row-label')].some((l) => l.textContent === 'harbour-ops')");
});

test("browse: search ran and join #random; Archived: view #old-harbour", async () => {
  await settled(async () => session.click(await session.findXPath("//button[contains(@class,'bv-row')][.//span[normalize-space()='Browse channels']]")));
  await settled(async () => session.fill(await session.find('input[placeholder="Search channels"]'), "ran"));
  await session.waitFor("return [...document.querySelectorAll('.bv-browse-name')].map((n) => n.textContent).join() === 'random'");
  await session.clickButton("Join");
  await session.waitFor("return !document.querySelector('[data-slot=dialog-content]')");
  await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === 'c-random'");

  await settled(async () => session.click(await session.findXPath("//button[contains(@class,'bv-row')][.//span[normalize-space()='Browse channels']]")));
  await showArchived(session);
  await session.waitFor("return [...document.querySelectorAll('.bv-browse-name')].some((n) => n.textContent.includes('old-harbour'))");
  assert.match(await dialogText(), /Archived: closed for everyone, still readable\./);
  await session.screenshot("e2e-browse-archived.png");
  await session.clickButton("View");
  await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === 'c-old'");
  assert.ok((await rows(session)).length > 0);
});
