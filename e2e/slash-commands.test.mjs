// Slash commands typed into the real program's composer against the seeded
// stand-in, in #design: the popup, each command with its toast and the
// request the stand-in logged, "/poll" alone, unknown and "//" texts sent as
// messages; and the inline calculator, a sum taken with Tab.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  CHAT,
  clickPastToasts,
  composerText,
  dismissToasts,
  openChat,
  openRow,
  requests,
  screenshotBothGrounds,
  sendMessage,
  startChat,
  toastShown,
  typeDraft,
} from "./chat-journey.mjs";

let parts, session;
const CHANNEL = `${CHAT}/channels/c-design`;

before(async () => {
  parts = await startChat();
  session = await openChat(parts.driver);
  await openRow(session, "c-design");
});

after(async () => {
  await parts?.driver.stop();
  parts?.devserver.stop();
});

const emptied = () => session.waitFor("return document.querySelector('.bv-main .bv-composer-input')?.textContent === '';", { timeout: 20000 });

/** Empties the composer as a person would: select all, delete. */
async function clearComposer() {
  await session.click(await session.find(".bv-main .bv-composer-input"));
  await session.chord("Control", "a");
  await session.chord("Backspace");
  await emptied();
}

/** The requests logged under `path` with `method` since `from` entries. */
async function logged(path, method, from = 0) {
  return (await requests(parts.devserver, path)).filter((r) => r.path === path && r.method === method).slice(from);
}

/**
 * Sends `text`. A command name alone whose command takes words is only
 * filled in by the first Enter (the list picks it): a second Enter sends it.
 */
async function send(text, takesWords = false) {
  await sendMessage(session, text);
  if (!takesWords) return;
  await session.waitFor("return document.querySelector('.bv-main .bv-composer-input')?.textContent === arguments[0];", { args: [`${text} `] });
  await session.chord("Enter");
}

/** Runs `text` as a command: its toast shows, the composer empties, and one request reaches `path`. */
async function runs(text, { toast, path, method = "PATCH", takesWords = false }) {
  const before = (await logged(path, method)).length;
  await send(text, takesWords);
  if (toast) await toastShown(session, toast);
  await emptied();
  const after = await logged(path, method, before);
  assert.equal(after.length, 1, `${text}: ${JSON.stringify(after)}`);
  assert.equal(after[0].status, 200, `${text}: ${JSON.stringify(after[0])}`);
  await dismissToasts(session);
  return after[0].body;
}

test("the popup lists every command offered in a channel, in order", async () => {
  await typeDraft(session, "/");
  const listed = await session.waitFor(
    "const l = document.querySelector('[role=listbox][aria-label=Commands]'); return l && [...l.querySelectorAll('.bv-command-name')].map((n) => n.textContent);",
  );
  assert.deepEqual(listed, ["/velmo", "/topic", "/invite", "/leave", "/mute", "/unmute", "/away", "/status", "/poll", "/shrug", "/dm", "/browse", "/search"]);
  await screenshotBothGrounds(session, "e2e-slash-popup.png");
  await clearComposer();
});

test("each command sends its request and says so", async () => {
  assert.deepEqual(await runs("/topic Buoys and charts", { toast: "Topic set", path: CHANNEL }), { topic: "Buoys and charts" });
  assert.deepEqual(await runs("/mute", { toast: "Muted", path: `${CHANNEL}/notifications` }), { muted: true });
  assert.deepEqual(await runs("/unmute", { toast: "Unmuted", path: `${CHANNEL}/notifications` }), { muted: false });
  assert.deepEqual(await runs("/away", { toast: "You're away", path: `${CHAT}/preferences` }), { status: { away: true } });
  assert.deepEqual(await runs("/away", { toast: "You're back", path: `${CHAT}/preferences` }), { status: { away: false } });

  const long = "Sailing ".repeat(15);
  const cut = await runs(`/status ${long}`, { toast: "Status set — cut to 100 characters", path: `${CHAT}/preferences` });
  assert.deepEqual(cut, { status: { emoji: null, text: long.trim().slice(0, 100), until: null } });
  assert.deepEqual(await runs("/status", { toast: "Status cleared", path: `${CHAT}/preferences`, takesWords: true }), {
    status: { emoji: null, text: "", until: null },
  });

  const poll = await runs('/poll any "Lunch on the pier?" Pizza | Sushi | Tacos', { path: `${CHANNEL}/polls`, method: "POST" });
  assert.deepEqual(poll, { question: "Lunch on the pier?", options: ["Pizza", "Sushi", "Tacos"], multiple: true, threadId: null });
  await session.waitFor("return [...document.querySelectorAll('.bv-main .bv-msg')].some((r) => r.textContent.includes('Lunch on the pier?'));", { timeout: 20000 });

  const shrug = await runs("/shrug fair enough", { path: `${CHANNEL}/messages`, method: "POST" });
  assert.ok(shrug.body.startsWith("fair enough ¯") && shrug.body.endsWith("_/¯"), shrug.body);

  const searched = (await requests(parts.devserver, `${CHAT}/search`)).length;
  await sendMessage(session, "/search buoy");
  await emptied();
  await session.waitFor("return !!document.querySelector('.bv-pane[data-kind=search]');", { timeout: 20000 });
  const search = (await requests(parts.devserver, `${CHAT}/search`)).slice(searched);
  assert.ok(
    search.some((r) => /[?&]q=buoy(&|$)/.test(r.target)),
    JSON.stringify(search.map((r) => r.target)),
  );
  await clickPastToasts(session, () => session.find(".bv-pane[data-kind=search] button[aria-label='Close']"));
});

test("/poll alone asks for its argument and keeps the text; unknown and doubled slashes go out as text", async () => {
  const polls = (await logged(`${CHANNEL}/polls`, "POST")).length;
  await send("/poll", true);
  await toastShown(session, '/poll needs something after it: /poll "Question" A | B | C');
  assert.equal((await composerText(session)).trim(), "/poll");
  assert.equal((await logged(`${CHANNEL}/polls`, "POST")).length, polls);
  await dismissToasts(session);
  await clearComposer();

  const posted = (await logged(`${CHANNEL}/messages`, "POST")).length;
  await sendMessage(session, "/nosuch x");
  await emptied();
  await sendMessage(session, "//mute");
  await emptied();
  const messages = await session.waitFor(
    "const b = [...document.querySelectorAll('.bv-main .bv-msg .bv-msg-body')].map((x) => x.textContent); return b.includes('/nosuch x') && b.includes('/mute') && b;",
    { timeout: 20000 },
  );
  assert.ok(messages);
  const sent = (await logged(`${CHANNEL}/messages`, "POST", posted)).map((r) => r.body.body);
  assert.deepEqual(sent, ["/nosuch x", "/mute"]);
  // "//mute" muted nothing.
  assert.equal((await logged(`${CHANNEL}/notifications`, "PATCH")).length, 2);
});

test("a sum before '=' is offered and Tab puts it in; a call to code is offered nothing", async () => {
  await clearComposer();
  await typeDraft(session, "I paid 12 x 3 =");
  const offered = await session.waitFor("return document.querySelector('.bv-main .bv-calc-popup')?.textContent;");
  assert.equal(offered, "= 36Tab");
  await screenshotBothGrounds(session, "e2e-calculator.png");
  await session.chord("Tab");
  assert.equal(await composerText(session), "I paid 12 x 3 = 36");
  assert.equal(await session.execute("return !!document.querySelector('.bv-main .bv-calc-popup');"), false);
  await clearComposer();

  await typeDraft(session, "alert(1) =");
  await session.waitFor("return document.querySelector('.bv-main .bv-composer-input')?.textContent === 'alert(1) =';");
  // Two frames after the text showed, the popup would have too.
  await session.executeAsync("requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
  assert.equal(await session.execute("return !!document.querySelector('.bv-main .bv-calc-popup');"), false);
  await clearComposer();
});
