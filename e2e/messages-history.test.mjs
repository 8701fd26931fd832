// A long conversation in the real program: scrolling up brings earlier rows,
// first those loaded, then earlier pages, while the row at the top stays where
// it was; the rows far below go as the history grows.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, openChat, openRow, screenshotBothGrounds, startChat } from "./chat-journey.mjs";

let devserver, driver, session, newest;

before(async () => {
  ({ devserver, driver } = await startChat({
    before: (d) => d.control("/fill", { channelId: "c-general", count: 600 }),
  }));
  session = await openChat(driver);
  await openRow(session, "c-general");
  await session.waitFor("return document.querySelectorAll('.bv-msg').length > 0", { timeout: 30000 });
  newest = await session.execute("return [...document.querySelectorAll('.bv-msg')].at(-1).id");
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

/**
 * Scrolls the list to its top and answers, in the same task (before the view
 * can react to the scroll), the first row whose bottom lies below the list's
 * top, its offset from that top, the first row and how many rows there are.
 */
const scrollUp = () =>
  session.execute(`const box = document.querySelector('.bv-messages');
    box.scrollTop = 0;
    const top = box.getBoundingClientRect().top;
    const row = [...box.querySelectorAll('.bv-msg')].find((r) => r.getBoundingClientRect().bottom > top);
    const rows = box.querySelectorAll('.bv-msg');
    return row ? { id: row.id, offset: row.getBoundingClientRect().top - top, first: rows[0].id, rows: rows.length } : null;`);

test("scrolling up loads earlier pages and keeps the top row where it was", async () => {
  await devserver.control("/requests", undefined, "DELETE");
  let grown = 0;
  for (let step = 0; step < 8; step++) {
    const before = await scrollUp();
    // Earlier rows come in above; the anchored row must not move.
    const afterStep = await session.waitFor(
      `const first = document.querySelector('.bv-messages .bv-msg');
       return first && first.id !== arguments[0] ? true : null;`,
      { args: [before.first], timeout: 20000 },
    ).catch(() => null);
    if (!afterStep) break;
    grown += 1;
    const now = await session.execute(
      `const r = document.getElementById(arguments[0]); const box = document.querySelector('.bv-messages');
       return r.getBoundingClientRect().top - box.getBoundingClientRect().top;`,
      [before.id],
    );
    assert.ok(Math.abs(now - before.offset) <= 1, `row ${before.id} moved from ${before.offset} to ${now}`);
  }
  assert.ok(grown >= 4, `earlier rows came ${grown} times`);
  const pages = await devserver.control(`/requests?prefix=${CHAT}/channels/c-general/messages`);
  assert.ok(pages.some((r) => /[?&]before=/.test(r.target)), "earlier pages were asked for");
  await screenshotBothGrounds(session, "e2e-messages-history.png");
});

test("scrolling back down brings the newest rows again, the row at the top staying where it was", async () => {
  assert.equal(await session.execute("return !!document.getElementById(arguments[0])", [newest]), false, "the newest rows went while reading far above");
  let steps = 0;
  for (; steps < 30; steps++) {
    const before = await session.execute(`const box = document.querySelector('.bv-messages');
      box.scrollTop = box.scrollHeight;
      const top = box.getBoundingClientRect().top;
      const rows = [...box.querySelectorAll('.bv-msg')];
      const row = rows.find((r) => r.getBoundingClientRect().bottom > top);
      return { id: row.id, offset: row.getBoundingClientRect().top - top, last: rows.at(-1).id };`);
    if (before.last === newest) break;
    await session.waitFor("const rows = document.querySelectorAll('.bv-messages .bv-msg'); return rows[rows.length - 1].id !== arguments[0] ? true : null;", {
      args: [before.last],
      timeout: 20000,
    });
    const now = await session.execute(
      `const r = document.getElementById(arguments[0]); const box = document.querySelector('.bv-messages');
       return r ? r.getBoundingClientRect().top - box.getBoundingClientRect().top : null;`,
      [before.id],
    );
    assert.ok(now !== null && Math.abs(now - before.offset) <= 1, `row ${before.id} moved from ${before.offset} to ${now}`);
  }
  assert.ok(steps > 0 && steps < 30, `the newest row came back after ${steps} steps`);
});
