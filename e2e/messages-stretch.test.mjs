// A long conversation read in stretches, in the real program, at the default
// window and at the smallest, in a workspace of more than fifteen people: a
// page that comes late lands only in the list it was asked for, so the rows
// stay in the order they were written; the floating "Jump to latest" stands
// on its own ground; a day label that sticks over a poll card covers its head on a band
// of its own ground, never cut around the label.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { CHAT, clickPastToasts, dismissToasts, framesPassed, openChat, openRow, requests, screenshotBothGrounds, startChat } from "./chat-journey.mjs";
import { waitUntil } from "./harness.mjs";

const SIZES = [
  [1280, 820],
  [900, 600],
];

let devserver, driver, token, session, filled;

before(async () => {
  ({ devserver, driver, token } = await startChat({
    before: async (d) => {
      await d.control("/generate", { conversations: 0, people: 20 });
      filled = await d.control("/fill", { channelId: "c-launch", count: 300 });
      // Enough rows below #general's poll for it to scroll up under its day's label.
      for (let i = 1; i <= 12; i++) await d.control("/as/u-ben/post", { channelId: "c-general", body: `Harbour note ${i}\nThe tide, the wind and the lights were checked.` });
    },
  }));
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

async function sized(width, height) {
  await session.call("POST", "/window/rect", { width, height });
  await session.waitFor("return innerWidth === arguments[0] && innerHeight === arguments[1]", { args: [width, height] });
  await framesPassed(session);
}

/** Every message of a conversation as the stand-in orders them, oldest first, read page by page. */
async function allMessages(channelId) {
  const out = [];
  let before = "";
  for (let pages = 0; pages < 20; pages++) {
    const r = await fetch(`${devserver.base}${CHAT}/channels/${channelId}/messages${before}`, { headers: { Authorization: `Bearer ${token}` } });
    const page = (await r.json()).data;
    out.unshift(...page.messages);
    if (!page.hasMore || page.messages.length === 0) break;
    before = `?before=${page.messages[0].id}`;
  }
  return out.map((m) => m.id);
}

const shownIds = () => session.execute("return [...document.querySelectorAll('.bv-main .bv-messages .bv-msg')].map((r) => r.id.slice(4))");

/** Whether the floating button shows with a ground and a border of its own (not the list's text behind it). */
const floatingLook = () =>
  session.execute(`const b = document.querySelector('.bv-main .bv-new-below');
    if (!b) return null;
    const s = getComputedStyle(b);
    const box = b.getBoundingClientRect();
    return { text: b.textContent.trim(), ground: s.backgroundColor, border: parseFloat(s.borderTopWidth), borderStyle: s.borderTopStyle,
             onTop: b.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2)) };`);

const TRANSPARENT = /^(transparent|rgba\(0, 0, 0, 0\))$/;

for (const [width, height] of SIZES) {
  test(`at ${width} × ${height}: a page that comes late after Jump to latest stays out; the rows keep their order and the top asks each page once`, async () => {
    await session?.close();
    // Opened on an old stretch of #launch through a message link.
    const target = `m-${Number(filled.first.slice(2)) + 40}`;
    session = await openChat(driver, [`velmo://message/ws-harbour/${target}`]);
    await sized(width, height);
    await session.waitFor("return !!document.getElementById(arguments[0])", { args: [`msg-${target}`] });
    await session.waitFor("return document.querySelector('.bv-main .bv-new-below')?.textContent.trim() === 'Jump to latest'");
    const look = await floatingLook();
    assert.ok(!TRANSPARENT.test(look.ground), `"Jump to latest" has a ground of its own: ${look.ground}`);
    assert.ok(look.border >= 1 && look.borderStyle === "solid", `"Jump to latest" has a border: ${look.border}px ${look.borderStyle}`);
    assert.ok(look.onTop, "nothing covers the button");
    await screenshotBothGrounds(session, `e2e-messages-stretch-jump-${width}.png`);

    const order = await allMessages("c-launch");
    const newest = order.at(-1);
    // The next page of #launch answers 2 s late: the one asked below the stretch.
    await devserver.control("/requests", undefined, "DELETE");
    await devserver.control("/faults", { path: `${CHAT}/channels/c-launch/messages`, method: "GET", times: 1, delayMs: 2000 });
    await session.execute("const b = document.querySelector('.bv-main .bv-messages'); b.scrollTop = b.scrollHeight; return true;");
    await session.waitFor("return !!document.querySelector('.bv-main .bv-messages .bv-load-more[data-busy]')");
    await clickPastToasts(session, () => session.find(".bv-main .bv-new-below"));

    await waitUntil(async () => (await shownIds()).at(-1) === newest, { timeout: 30000, what: "the newest message at the bottom" });
    const late = async () =>
      (await requests(devserver, `${CHAT}/channels/c-launch/messages`)).find((r) => /[?&]after=/.test(r.target) && r.fault !== null);
    await waitUntil(async () => (await late())?.status === 200, { timeout: 30000, what: "the late page answered" });

    const at = new Map(order.map((id, i) => [id, i]));
    /** The rows on screen, checked to be #launch's messages in the order written. */
    const inOrder = async (where) => {
      const shown = await shownIds();
      const places = shown.map((id) => at.get(id));
      assert.ok(places.every((p) => p !== undefined), `${where}: every row is one of #launch's messages`);
      const disorder = places.findIndex((p, i) => i > 0 && p <= places[i - 1]);
      assert.equal(disorder, -1, `${where}: the rows are in the order written (${shown[disorder - 1]} then ${shown[disorder]})`);
      return shown;
    };
    // Up to the top: earlier pages come in above (each asked for after the late page came), each asked for once.
    const scrolled = async (to, end) => {
      for (let step = 0; step < 20; step++) {
        const edge = (await shownIds())[end];
        await session.execute(`const b = document.querySelector('.bv-main .bv-messages'); b.scrollTop = ${to}; return true;`);
        const moved = await session
          .waitFor("const r = [...document.querySelectorAll('.bv-main .bv-messages .bv-msg')].at(arguments[1]); return r && r.id !== 'msg-' + arguments[0] ? true : null;", {
            args: [edge, end],
            timeout: 8000,
          })
          .catch(() => null);
        await inOrder(`scrolling to ${to === 0 ? "the top" : "the bottom"}`);
        if (!moved) return;
      }
    };
    await scrolled(0, 0);
    await screenshotBothGrounds(session, `e2e-messages-stretch-top-${width}.png`);
    // The program's requests, not this test's own reading of the history.
    const asked = (await requests(devserver, `${CHAT}/channels/c-launch/messages`))
      .filter((r) => r.headers["user-agent"]?.startsWith("BraskVelmo"))
      .map((r) => /[?&]before=([^&]+)/.exec(r.target)?.[1])
      .filter(Boolean);
    assert.ok(asked.length > 0, "earlier pages were asked for");
    assert.deepEqual(asked, [...new Set(asked)], "each earlier page was asked for once");
    // Back down: the list ends with the newest message, as written.
    await scrolled("b.scrollHeight", -1);
    assert.equal((await inOrder("at the bottom")).at(-1), newest, "the last row is the newest message");
    assert.equal(await session.execute("return document.querySelector('.bv-main .bv-new-below')?.textContent.trim() ?? null"), null, "back at the latest");
  });

  test(`at ${width} × ${height}: the day label that sticks over a poll card covers the card's head`, async () => {
    await openRow(session, "c-general");
    await session.waitFor("return !!document.querySelector('#msg-m-poll .bv-poll-head')");
    await dismissToasts(session);
    // The poll's head just under the list's top, where the day label sticks: as a reader
    // scrolls, until rows that settle after a scroll leave it there.
    await session.waitFor(`const box = document.querySelector('.bv-main .bv-messages');
      const head = document.querySelector('#msg-m-poll .bv-poll-head');
      const off = head.getBoundingClientRect().top - box.getBoundingClientRect().top;
      if (off > 0 && off < 12) return true;
      box.scrollTop += off - 6;
      return null;`);
    await framesPassed(session);
    // Away from the rows, so no row's hover bar stands over them.
    await session.hover(await session.find(".bv-main .bv-conv-head"));
    const coverNow = () =>
      session.execute(`const box = document.querySelector('.bv-main .bv-messages');
      const head = document.querySelector('#msg-m-poll .bv-poll-head');
      const label = head.closest('.bv-day-group').querySelector(':scope > .bv-day > *');
      const l = label.getBoundingClientRect();
      const h = head.getBoundingClientRect();
      // Across the label and on either side of it, over the card's head: the
      // head must not show around the label.
      const y = l.top + l.height / 2;
      const points = [[h.left + 6, y], [l.left + 3, y], [l.left + l.width / 2, y], [l.right - 3, y], [h.right - 6, y]];
      return {
        label: label.textContent.trim(),
        stuck: Math.abs(l.top - box.getBoundingClientRect().top) < l.height,
        under: h.top < l.bottom && h.bottom > l.top,
        ground: getComputedStyle(label).backgroundColor,
        band: getComputedStyle(label.parentElement).backgroundColor,
        onTop: points.map(([x, y]) => !!document.elementFromPoint(x, y)?.closest('.bv-day')),
      };`);
    const theme = () => session.execute("return document.documentElement.getAttribute('data-theme')");
    for (let pass = 0; pass < 2; pass++) {
      const cover = await coverNow();
      const ground = await theme();
      assert.ok(cover.stuck && cover.under, `${ground}: the label "${cover.label}" sticks over the poll's head: ${JSON.stringify(cover)}`);
      assert.ok(!TRANSPARENT.test(cover.ground), `${ground}: the label has a ground: ${cover.ground}`);
      assert.ok(!TRANSPARENT.test(cover.band), `${ground}: the label's band has a ground: ${cover.band}`);
      assert.deepEqual(cover.onTop, [true, true, true, true, true], `${ground}: the label's band is drawn over the card's head, end to end`);
      await session.screenshot(`e2e-messages-stretch-day-${width}-${ground}.png`);
      await session.execute("document.querySelector('nav button[aria-label=\"Theme\"]').click(); return true;");
      await session.waitFor("return document.documentElement.getAttribute('data-theme') !== arguments[0]", { args: [ground] });
      await framesPassed(session);
    }
  });
}
