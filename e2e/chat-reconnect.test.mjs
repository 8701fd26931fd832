// What the chat keeps through an outage of its service, in the real program:
// an open thread that the stream's return must not empty, a thread opened
// while offline, a thread read the service could not take, a conversation
// read while the stream was down that must reach the service after a
// restart, and, in a large workspace opened with nothing stored, the
// workspace's default channel.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  as,
  CHAT,
  clickPastToasts,
  conversationShown,
  openChat,
  openRow,
  removeIndexedDb,
  requests,
  row,
  screenshotBothGrounds,
  sendMessage,
  stored,
  waitForSidebar,
  WS,
} from "./chat-journey.mjs";
import { attempts, waitUntil } from "./harness.mjs";
import { withConversation } from "./messages-journey.mjs";

const ctx = withConversation();
const THREAD = ".bv-thread";

/** The stream stays down (its ticket refused) until the answered undo is called. */
async function cutStream() {
  const { devserver, session } = ctx;
  const refused = await devserver.control("/faults", { path: `${CHAT}/ws-ticket`, status: 503 });
  await devserver.control("/sockets/drop", { userId: "u-ana" });
  await session.waitFor("return document.querySelector('.bv-connection')?.hasAttribute('data-down')", { timeout: 10000 });
  return async () => {
    await devserver.control(`/faults/${refused.id}`, undefined, "DELETE");
    await ctx.session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Online'", { timeout: 30000 });
  };
}

const paneTexts = () =>
  ctx.session.execute(`return [...document.querySelectorAll('${THREAD} .bv-msg .bv-msg-body')].map((b) => b.textContent)`);
const paneHas = (text, timeout = 30000) =>
  ctx.session.waitFor(
    `return [...document.querySelectorAll('${THREAD} .bv-msg .bv-msg-body')].some((b) => b.textContent.includes(arguments[0]))`,
    { args: [text], timeout },
  );

/** Opens the thread of a message from its row's reply link, once the link says `label`. */
async function openThread(messageId, label) {
  const { session } = ctx;
  const link = `#msg-${messageId} .bv-thread-link`;
  await session.waitFor("return !!document.querySelector(arguments[0])?.textContent.includes(arguments[1])", { args: [link, label] });
  // A list still settling can move the link from under the pointer: as a person would, Ana
  // presses again when the pane did not open.
  await attempts(async () => {
    await session.execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [link]);
    await clickPastToasts(session, () => session.find(link));
    await session.waitFor(`return !!document.querySelector('${THREAD}')`, { timeout: 5000 });
  });
}

/** Ana's view of a conversation as the service keeps it. */
async function conversationOfAna(channelId) {
  const r = await fetch(`${ctx.devserver.base}${CHAT}/channels?ids=${channelId}`, { headers: { Authorization: `Bearer ${ctx.token}` } });
  return (await r.json()).data.items[0];
}

test("an open thread keeps its replies through a reconnection, gets those posted meanwhile, and keeps the reader's place", async () => {
  const { devserver, session } = ctx;
  // Enough replies that the pane scrolls.
  for (let i = 1; i <= 16; i++) {
    const body = `Buoy note ${i}\nThe lamp, the chain and the paint were checked.\nNothing more to add.`;
    await as(devserver, "u-ben", "post", { channelId: "c-general", threadId: "m-thread", body });
  }
  await openThread("m-thread", "18 replies");
  await paneHas("Buoy note 16");
  await paneHas("Signal yellow, like the brand.");

  const mend = await cutStream();
  await as(devserver, "u-ben", "post", { channelId: "c-general", threadId: "m-thread", body: "Posted in the thread while Ana was cut off" });
  const field = await session.find(`${THREAD} .bv-composer-input`);
  await session.click(field);
  await session.type(field, "Ana replies while her stream is down");
  await session.chord("Enter");
  await session.waitFor(
    `return [...document.querySelectorAll('${THREAD} .bv-msg')].some((r) => r.textContent.includes('Ana replies while her stream is down') && !r.dataset.pending)`,
  );
  // The reader goes back to the first replies.
  await session.execute(`document.querySelector('${THREAD} .bv-pane-scroll').scrollTop = 0; return true;`);
  const threadPages = async () => (await requests(devserver, `${CHAT}/messages/m-thread/thread`)).filter((r) => r.method === "GET" && r.path === `${CHAT}/messages/m-thread/thread`).length;
  const fetches = await threadPages();

  await mend();
  await paneHas("Posted in the thread while Ana was cut off");
  const texts = await paneTexts();
  for (const text of ["Which colour should the new buoy icon be?", "Signal yellow, like the brand.", "Buoy note 1", "Ana replies while her stream is down"]) {
    assert.ok(texts.some((t) => t.includes(text)), `the pane still shows "${text}": ${texts}`);
  }
  assert.ok((await threadPages()) > fetches, "the newest replies were asked for again");
  const place = await session.execute(
    `const box = document.querySelector('${THREAD} .bv-pane-scroll'); return { top: box.scrollTop, room: box.scrollHeight - box.clientHeight };`,
  );
  assert.ok(place.room > 200, `the pane scrolls (${place.room} px)`);
  assert.ok(place.top < place.room / 2, `the reader stays near the first replies (${place.top} of ${place.room})`);
  await screenshotBothGrounds(session, "e2e-thread-reconnected.png");
  await clickPastToasts(session, () => session.find(`${THREAD} button[aria-label='Close']`));
});

test("a thread opened while its replies cannot be fetched loads once the service is back", async () => {
  const { devserver, session } = ctx;
  const parent = await as(devserver, "u-ben", "post", { channelId: "c-general", body: "Who takes the night watch?" });
  await as(devserver, "u-chloe", "post", { channelId: "c-general", threadId: parent.id, body: "I can, from ten." });

  const threads = await devserver.control("/faults", { path: `${CHAT}/messages/*`, method: "GET", closeUnanswered: true });
  const mend = await cutStream();
  await openThread(parent.id, "1 reply");
  await session.waitFor(`return /Could not reach Torvane/.test(document.querySelector('${THREAD} .bv-tab-error')?.textContent ?? '')`);

  await devserver.control(`/faults/${threads.id}`, undefined, "DELETE");
  await mend();
  await paneHas("I can, from ten.");
  await paneHas("Who takes the night watch?");
  assert.equal(await session.execute(`return document.querySelector('${THREAD} .bv-tab-error')`), null);
  await clickPastToasts(session, () => session.find(`${THREAD} button[aria-label='Close']`));
});

test("a thread read the service could not take reaches it once the service is back", async () => {
  const { devserver, session } = ctx;
  const threadsCount = () =>
    session.execute("return [...document.querySelectorAll('.bv-sidebar .bv-row-top')].find((r) => r.querySelector('.bv-row-label')?.textContent === 'Threads')?.querySelector('.bv-count')?.textContent ?? null");
  const reads = async () =>
    (await requests(devserver, `${CHAT}/messages/m-thread/thread/read`)).filter((r) => r.method === "POST").map((r) => r.status);
  await as(devserver, "u-ben", "post", { channelId: "c-general", threadId: "m-thread", body: "One more note on the buoy" });
  await waitUntil(async () => (await threadsCount()) === "1", { what: "one new reply in Threads" });

  const refused = await devserver.control("/faults", { path: `${CHAT}/messages/m-thread/thread/read`, method: "POST", closeUnanswered: true });
  const mend = await cutStream();
  const before = (await reads()).length;
  await openThread("m-thread", " replies");
  await paneHas("One more note on the buoy");
  await waitUntil(async () => (await threadsCount()) === null, { timeout: 30000, what: "Threads read here" });
  await waitUntil(async () => (await reads()).slice(before).includes(0), { what: "the read the service did not answer" });
  await clickPastToasts(session, () => session.find(`${THREAD} button[aria-label='Close']`));

  await devserver.control(`/faults/${refused.id}`, undefined, "DELETE");
  const failedReads = (await reads()).length;
  await mend();
  await waitUntil(async () => (await reads()).slice(failedReads).includes(200), { timeout: 30000, what: "the kept read at the service" });
  await waitUntil(async () => (await conversationOfAna("c-general")).threadUnreadCount === 0, { what: "no unread replies at the service" });
  await waitUntil(async () => (await threadsCount()) === null, { what: "Threads without new replies after the reload" });
});

test("after a restart made offline, a thread shows the replies waiting to be sent and its composer, and they go once the service is back", async () => {
  const { devserver, driver } = ctx;
  const text = "Written in the thread while cut off";
  await openThread("m-thread", " replies");
  await paneHas("Signal yellow, like the brand.");
  // The palette cannot change while the service is away: the offline pane is looked at in the dark one.
  await ctx.session.execute("document.querySelector('nav button[aria-label=\"Theme\"]').click(); return true;");
  await ctx.session.waitFor("return document.documentElement.getAttribute('data-theme') === 'dark'");
  const cut = await devserver.control("/faults", { path: `${CHAT}/*`, closeUnanswered: true });
  const field = await ctx.session.find(`${THREAD} .bv-composer-input`);
  await ctx.session.click(field);
  await ctx.session.type(field, text);
  await ctx.session.chord("Enter");
  await waitUntil(async () => (await stored(ctx.session, `u-ana:${WS}:outbox`))?.includes(text), { what: "the reply in the local cache's outbox" });

  await ctx.session.close();
  ctx.session = await openChat(driver);
  await openRow(ctx.session, "c-general");
  await openThread("m-thread", " replies");
  await ctx.session.waitFor(`return /Could not reach Torvane/.test(document.querySelector('${THREAD} .bv-tab-error')?.textContent ?? '')`);
  await paneHas(text);
  assert.equal(
    await ctx.session.execute(`return [...document.querySelectorAll('${THREAD} .bv-msg')].find((r) => r.textContent.includes(arguments[0]))?.dataset.pending ?? null`, [text]),
    "sending",
  );
  assert.ok(await ctx.session.execute(`return !!document.querySelector('${THREAD} .bv-composer-input')`), "the thread's composer shows");
  // The smallest window, then back to the default one.
  for (const [width, height] of [[900, 600], [1280, 820]]) {
    await ctx.session.call("POST", "/window/rect", { width, height });
    await ctx.session.waitFor("return innerWidth === arguments[0] && innerHeight === arguments[1]", { args: [width, height] });
    await ctx.session.screenshot(`e2e-thread-offline-restart-${width}.png`);
  }

  await devserver.control(`/faults/${cut.id}`, undefined, "DELETE");
  await ctx.session.waitFor(
    `return [...document.querySelectorAll('${THREAD} .bv-msg')].some((r) => r.textContent.includes(arguments[0]) && !r.dataset.pending)`,
    { args: [text], timeout: 60000 },
  );
  await paneHas("Signal yellow, like the brand.");
  assert.equal(await ctx.session.execute(`return document.querySelector('${THREAD} .bv-tab-error')`), null);
  await ctx.session.execute("document.querySelector('nav button[aria-label=\"Theme\"]').click(); return true;");
  await ctx.session.waitFor("return document.documentElement.getAttribute('data-theme') === 'light'");
  await ctx.session.screenshot("e2e-thread-offline-restart-sent.png");
  const kept = (await requests(devserver, `${CHAT}/channels/c-general/messages`)).filter((r) => r.method === "POST" && r.status === 200 && r.body?.body === text);
  assert.equal(kept.length, 1, "the reply reached the service once");
  await clickPastToasts(ctx.session, () => ctx.session.find(`${THREAD} button[aria-label='Close']`));
});

test("a conversation read while the stream was down reaches the service after a restart", async () => {
  const { devserver, driver } = ctx;
  await as(devserver, "u-ben", "post", { channelId: "c-design", body: "Design review moved to Thursday" });
  await ctx.session.waitFor("return document.querySelector('.bv-sidebar .bv-row[data-conversation=\"c-design\"]')?.hasAttribute('data-unread')");

  const mend = await cutStream();
  await openRow(ctx.session, "c-design");
  await ctx.session.waitFor("return [...document.querySelectorAll('.bv-main .bv-msg-body')].some((b) => b.textContent.includes('Design review moved to Thursday'))");
  await ctx.session.waitFor("return !document.querySelector('.bv-sidebar .bv-row[data-conversation=\"c-design\"]')?.hasAttribute('data-unread')");
  assert.equal((await conversationOfAna("c-design")).unreadCount, 1, "the service was not told while the stream was down");
  await waitUntil(async () => (await stored(ctx.session, `u-ana:${WS}:reads`))?.includes("c-design"), { what: "the kept read in the local cache" });
  // Back where she was, so the restart opens another conversation.
  await openRow(ctx.session, "c-general");
  await waitUntil(async () => JSON.parse((await stored(ctx.session, `u-ana:${WS}:snapshot`)) ?? "null")?.active === "c-general", {
    what: "a snapshot with c-general open",
  });

  await ctx.session.close();
  ctx.session = await openChat(driver);
  await waitUntil(async () => (await conversationShown(ctx.session)).header !== null, { what: "a conversation on screen" });
  assert.deepEqual(await conversationShown(ctx.session), { header: "general", selected: "general" }, "the restart opens #general");
  await mend();
  await waitUntil(async () => (await conversationOfAna("c-design")).unreadCount === 0, { timeout: 30000, what: "the read at the service" });
  await ctx.session.waitFor("return !document.querySelector('.bv-sidebar .bv-row[data-conversation=\"c-design\"]')?.hasAttribute('data-unread')");
  assert.equal((await row(ctx.session, "c-design")).unread, false);
});

test("a large workspace opened with nothing stored opens its default channel and lists it", async () => {
  const { devserver, driver } = ctx;
  await ctx.session.close();
  ctx.session = undefined;
  // Newer activity than #general in every conversation of the first pages.
  await devserver.control("/generate", { conversations: 130, people: 0 });
  removeIndexedDb();
  ctx.session = await driver.session();
  await waitForSidebar(ctx.session);
  await waitUntil(async () => {
    const shown = await conversationShown(ctx.session);
    return shown.header === "general" && shown.selected === "general";
  }, { timeout: 30000, what: "#general open and selected in the sidebar" });
  assert.match((await row(ctx.session, "c-general")).label, /general/);
  const asked = (await requests(devserver, `${CHAT}/channels`)).filter((r) => /ids=c-general/.test(r.target));
  assert.ok(asked.length >= 1, "the default channel was asked for by id");
  await ctx.session.screenshot("e2e-large-workspace-default.png");
});
