// An open workspace in the real program: the sidebar's rows and marks, the
// tray's unread count, the switcher and the keyboard, and the sidebar grip.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { eventually, trayTooltip } from "./harness.mjs";
import {
  WINDOW_SIZES,
  as,
  framesPassed,
  openChat,
  openRow,
  row,
  rows,
  screenshotBothGrounds,
  sizeWindow,
  startChat,
  toastShown,
} from "./chat-journey.mjs";

let devserver, driver, session;

before(async () => {
  ({ devserver, driver } = await startChat({
    before: (d) => as(d, "u-ben", "post", { channelId: "c-design", body: "<@u-ana> the mock-ups are in" }),
  }));
  session = await openChat(driver);
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

const tray = (want) => eventually(() => trayTooltip(), want);

test("the sidebar lists Ana's conversations with the unread mention, and the tray counts it", async () => {
  const list = await rows(session);
  const ids = list.map((r) => r.id);
  for (const id of ["c-general", "c-design", "c-launch", "d-ana-ben", "d-crew3", "d-ana"]) assert.ok(ids.includes(id), `${id} in ${ids}`);
  assert.ok(!ids.includes("c-random"), "not a member of c-random");
  assert.ok(!ids.includes("c-old"), "archived c-old is not listed");
  assert.equal(list.find((r) => r.id === "d-ana").label, "Ana Lindqvist (you)");
  // The notes to self exist, so no separate row offers them.
  assert.equal(await session.execute("return document.querySelectorAll('.bv-row-notes').length"), 0);
  const design = await row(session, "c-design");
  assert.equal(design.unread, true);
  assert.equal(design.count, "1");
  assert.equal(await tray("Velmo — 1 unread"), "Velmo — 1 unread");
  await session.screenshot("e2e-chat-sidebar.png");
});

test("the theme button flips the ground and stores it with the preferences", async () => {
  const ground = () => session.execute("return document.documentElement.dataset.theme");
  const first = await ground();
  await session.click(await session.find("button[aria-label='Theme']"));
  await session.waitFor(`return (document.documentElement.dataset.theme) !== ${JSON.stringify(first)}`);
  // This desktop asks for reduced motion: the new ground is there at once,
  // in every text, with no transition left to finish at some later frame.
  assert.equal(await session.execute("return matchMedia('(prefers-reduced-motion: reduce)').matches"), true);
  assert.deepEqual(
    await session.execute("return document.getAnimations().filter((a) => a instanceof CSSTransition).map((a) => a.transitionProperty);"),
    [],
  );
  await session.screenshot("e2e-chat-sidebar-flipped.png");
  const patches = (await devserver.control("/requests?prefix=/api/workspaces/ws-harbour/chat/preferences")).filter((r) => r.method === "PATCH");
  assert.equal(patches.length, 1);
  await session.click(await session.find("button[aria-label='Theme']"));
  await session.waitFor(`return (document.documentElement.dataset.theme) === ${JSON.stringify(first)}`);
});

test("a row click, the switcher and the next-news chord", async () => {
  await openRow(session, "c-general");
  assert.equal((await row(session, "c-general")).active, true);
  assert.match(await session.execute("return document.querySelector('.bv-main .bv-conv-name')?.textContent ?? ''"), /general/);

  await session.chord("Control", "k");
  await session.waitForDialog("dialog");
  const field = await session.find(".bv-switcher input");
  await session.type(field, "des");
  await session.waitFor("return [...document.querySelectorAll('.bv-switcher [cmdk-item]')].some((i) => /design/.test(i.textContent))");
  await session.screenshot("e2e-chat-switcher.png");
  await session.chord("Enter");
  await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === 'c-design'");
  await session.waitFor("return !document.querySelector('[role=dialog]')");
  // Read at once: the window has focus, so the badge and the tray clear.
  await session.waitFor(
    "const r = document.querySelector('.bv-row[data-conversation=\"c-design\"]'); return !!r && !r.querySelector('.bv-count') && !r.hasAttribute('data-unread');",
  );
  assert.equal(await tray("Velmo"), "Velmo");
  const read = await devserver.control("/requests?prefix=/api/workspaces/ws-harbour/chat/channels");
  assert.ok(read.length > 0);

  await session.chord("Alt", "Shift", "ArrowDown");
  await session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes('Nothing new anywhere — all caught up'))");
  await toastShown(session, "Nothing new anywhere — all caught up");
  // Asked again and again with nothing new: the one toast stays, its time starting afresh, not a stack of copies.
  for (let i = 0; i < 5; i++) await session.chord("Alt", "Shift", "ArrowDown");
  await framesPassed(session);
  const caughtUp = "return [...document.querySelectorAll('[data-sonner-toast]:not([data-removed=true])')].filter((t) => t.textContent.includes('Nothing new anywhere')).length";
  assert.equal(await session.execute(caughtUp), 1);
});

test("news elsewhere marks rows, and only mentions, direct messages and followed threads reach the tray", async () => {
  await as(devserver, "u-ben", "post", { channelId: "c-general", body: "Lunch is on the pier today." });
  await session.waitFor("return document.querySelector('.bv-row[data-conversation=\"c-general\"]')?.hasAttribute('data-unread')");
  assert.equal((await row(session, "c-general")).count, null);
  assert.equal(trayTooltip(), "Velmo");

  await as(devserver, "u-ben", "post", { channelId: "c-general", body: "<@u-ana> can you book it?" });
  await session.waitFor("return document.querySelector('.bv-row[data-conversation=\"c-general\"] .bv-count')?.textContent === '1'");
  assert.equal(await tray("Velmo — 1 unread"), "Velmo — 1 unread");

  await as(devserver, "u-dev", "post", { channelId: "d-crew3", body: "Queue is quiet." });
  assert.equal(await tray("Velmo — 2 unread"), "Velmo — 2 unread");
  assert.equal((await row(session, "d-crew3")).unread, true);

  // Ana replied on m-thread, so she follows it.
  await as(devserver, "u-ben", "post", { channelId: "c-general", threadId: "m-thread", body: "Yellow it is." });
  await session.waitFor(
    "return [...document.querySelectorAll('.bv-row-top')].some((r) => /Threads/.test(r.textContent) && r.querySelector('.bv-count')?.textContent === '1')",
  );
  assert.equal(await tray("Velmo — 3 unread"), "Velmo — 3 unread");
  await session.screenshot("e2e-chat-unread.png");
});

// Where each item of the open workspace menu starts its icon and its words.
const MENU_STARTS = `return [...document.querySelectorAll(".bv-ws-menu [role=menuitem]")].map((item) => {
  const words = [...item.childNodes].find((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== "");
  const range = document.createRange();
  if (words) range.selectNodeContents(words);
  return { item: item.textContent.trim(), icon: item.querySelector("svg")?.getBoundingClientRect().left ?? null,
           words: words ? range.getBoundingClientRect().left : null };
});`;

test("the workspace menu's items start their icons and words in one column, at both window sizes", async () => {
  for (const [width, height] of WINDOW_SIZES) {
    await sizeWindow(session, width, height);
    await session.click(await session.find("button.bv-ws-button"));
    await session.waitFor("return !!document.querySelector('.bv-ws-menu [role=menuitem]')");
    const items = await session.execute(MENU_STARTS);
    const what = `${width}×${height}: ${JSON.stringify(items)}`;
    assert.deepEqual(
      items.map((i) => i.item),
      ["People", "Create a channel", "Browse channels", "Preferences", "Switch workspace"],
      what,
    );
    for (const i of items) {
      assert.ok(i.icon !== null && Math.abs(i.icon - items[0].icon) < 0.5, what);
      assert.ok(i.words !== null && Math.abs(i.words - items[0].words) < 0.5, what);
    }
    await screenshotBothGrounds(session, `e2e-workspace-menu-${width}x${height}.png`);
    await session.chord("Escape");
    await session.waitFor("return !document.querySelector('.bv-ws-menu')");
  }
  await sizeWindow(session, ...WINDOW_SIZES[0]);
});

test("the sidebar grip follows the pointer and the arrow keys, within its bounds, and the width survives a restart", async () => {
  const grip = await session.find(".bv-sidebar [role=separator]");
  const width = () => session.execute("return Math.round(document.querySelector('.bv-sidebar').getBoundingClientRect().width)");
  assert.equal(await session.execute("return document.querySelector('.bv-sidebar [role=separator]').getAttribute('aria-valuenow')"), "320");
  await session.drag(grip, 80);
  await session.waitFor("return document.querySelector('.bv-sidebar [role=separator]').getAttribute('aria-valuenow') === '400'");
  await session.drag(grip, 400);
  await session.waitFor("return document.querySelector('.bv-sidebar [role=separator]').getAttribute('aria-valuenow') === '480'");
  assert.ok(Math.abs((await width()) - 480) <= 1, `sidebar is ${await width()} px`);
  await session.execute("document.querySelector('.bv-sidebar [role=separator]').focus()");
  await session.chord("ArrowRight");
  assert.equal(await session.execute("return document.querySelector('.bv-sidebar [role=separator]').getAttribute('aria-valuenow')"), "480");
  await session.chord("ArrowLeft");
  await session.waitFor("return document.querySelector('.bv-sidebar [role=separator]').getAttribute('aria-valuenow') === '464'");

  await session.close();
  session = await openChat(driver);
  assert.equal(await session.execute("return document.querySelector('.bv-sidebar [role=separator]').getAttribute('aria-valuenow')"), "464");
});
