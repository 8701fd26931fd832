// What the message-list journeys share: Ana in the seeded workspace with a
// conversation open, and the hover bar and menu of a message row.
import { after, before } from "node:test";

import { CHAT, dismissToasts, openChat, openRow, startChat } from "./chat-journey.mjs";
import { attempts } from "./harness.mjs";

/**
 * Registers the file's before and after: a seeded stand-in (`fill`, when
 * given, is sent to its /_control/fill first) and the program with
 * `channelId` open; `prefs`, when given, is Ana's preferences change sent before
 * the program starts; with `browser`, the test's browser takes sign-in pages. Answers an object whose fields fill in once it started.
 */
export function withConversation({ channelId = "c-general", fill = null, prefs = null, waitFor = "msg-m-welcome", browser = false } = {}) {
  const ctx = {};
  before(async () => {
    Object.assign(ctx, await startChat({ browser, before: (d) => (fill ? d.control("/fill", { channelId, ...fill }) : undefined) }));
    if (prefs) await asAnaPatch(ctx, "/preferences", prefs);
    ctx.session = await openChat(ctx.driver);
    await openRow(ctx.session, channelId);
    if (waitFor) await ctx.session.waitFor("return !!document.getElementById(arguments[0])", { args: [waitFor], timeout: 30000 });
  });
  after(async () => {
    await ctx.session?.close();
    ctx.driver?.stop();
    ctx.devserver?.stop();
  });
  return ctx;
}

async function asAnaPatch({ devserver, token }, path, body) {
  const r = await fetch(devserver.base + CHAT + path, {
    method: "PATCH",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`PATCH ${path}: ${r.status}`);
}

/** Waits for a toast holding `text`. */
export const sawToast = (session, text) =>
  session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes(arguments[0]))", { args: [text] });

/**
 * Brings a row into view and hovers it until its action bar shows. Tries
 * again from elsewhere: a list still settling (late pictures, the bottom
 * following) can move the row from under the pointer.
 */
export async function hoverRow(session, id) {
  for (let attempt = 0; ; attempt++) {
    await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [`msg-${id}`]);
    await session.again(async () => session.hover(await session.find(".bv-conv-name, .bv-conv header h2")));
    await session.again(async () => session.hover(await session.find(`#msg-${id}`)));
    try {
      await session.waitFor(`return !!document.querySelector('#msg-${id} .bv-msg-actions')`, { timeout: 3000 });
      return;
    } catch (e) {
      if (attempt >= 4) throw e;
    }
  }
}

/**
 * Clicks a button of a row's action bar, which shows only while the row is
 * hovered. Toasts show at the top right, over the bar of a row near the top:
 * the pointer's click would land on them, so it waits until none covers the
 * button. One that stays (the update's "ready" toast waits for an answer) is
 * closed, as a person would close it, and the row hovered again.
 */
export async function clickBar(session, id, css) {
  await attempts(
    async () => {
      await hoverRow(session, id);
      await session.waitFor(
        `const button = document.querySelector(arguments[0]);
         if (!button) return true;
         const box = button.getBoundingClientRect();
         return button.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2));`,
        { args: [`#msg-${id} .bv-msg-actions ${css}`], timeout: 10000 },
      );
    },
    { recover: () => dismissToasts(session) },
  );
  await session.again(async () => session.clickHovered(await session.find(`#msg-${id}`), await session.find(`#msg-${id} .bv-msg-actions ${css}`)));
}

/**
 * Opens a row's ⋯ menu from its action bar. A toast that comes in under the
 * pointer between the look and the press (the update's, which the host shows
 * whenever its download ends) takes the press: as a person would, it is
 * closed and the button pressed again.
 */
export async function openMenu(session, id) {
  await attempts(
    async () => {
      await clickBar(session, id, 'button[aria-label="More actions"]');
      await session.waitFor("return !!document.querySelector('.bv-msg-menu')", { timeout: 10000 });
    },
    { recover: () => dismissToasts(session) },
  );
}
