// The slash commands that open dialogs, typed into the real program's
// composer against the seeded stand-in, and where the popup leaves commands
// out: the default channel, a direct message and a thread.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { dismissToasts, openChat, openRow, sendMessage, startChat } from "./chat-journey.mjs";

let parts, session;

before(async () => {
  parts = await startChat();
  session = await openChat(parts.driver);
});

after(async () => {
  await parts?.driver.stop();
  parts?.devserver.stop();
});

/** The command names the popup of the composer inside `scope` lists for "/". */
async function offered(scope) {
  const field = await session.find(`${scope} .bv-composer-input`);
  await session.click(field);
  await session.type(field, "/");
  const names = await session.waitFor(
    "const l = document.querySelector('[role=listbox][aria-label=Commands]'); return l && [...l.querySelectorAll('.bv-command-name')].map((n) => n.textContent.slice(1));",
  );
  await session.chord("Backspace");
  await session.waitFor("return document.querySelector(arguments[0])?.textContent === '';", { args: [`${scope} .bv-composer-input`] });
  return names;
}

/** Runs `text` and answers the title of the dialog it opens, then closes it. */
async function opens(text, role = "dialog") {
  await sendMessage(session, text);
  await session.waitForDialog(role);
  const title = await session.waitFor("return document.querySelector(arguments[0])?.querySelector('h2')?.textContent;", { args: [`[role=${role}]`] });
  const composer = await session.execute("return document.querySelector('.bv-main .bv-composer-input')?.textContent;");
  // The leave question sits over the details dialog: each Escape closes one.
  for (let i = 0; i < 3 && (await session.execute("return !!document.querySelector('[role=dialog], [role=alertdialog]');")); i++) {
    await session.chord("Escape");
    await session
      .waitFor("return document.querySelectorAll('[role=dialog], [role=alertdialog]').length === 0;", { timeout: 3000 })
      .catch(() => {});
  }
  assert.equal(await session.execute("return document.querySelectorAll('[role=dialog], [role=alertdialog]').length;"), 0);
  return { title, composer };
}

test("the dialog commands open their dialogs in a channel", async () => {
  await openRow(session, "c-design");
  assert.deepEqual(await opens("/velmo"), { title: "Start a velmo", composer: "" });
  assert.deepEqual(await opens("/invite"), { title: "#design", composer: "" });
  const leave = await opens("/leave", "alertdialog");
  assert.match(leave.title, /design/);
  assert.deepEqual(await opens("/dm"), { title: "New message", composer: "" });
  assert.deepEqual(await opens("/browse"), { title: "Channels", composer: "" });
  await dismissToasts(session);
});

test("the popup leaves out what does not apply: the default channel, a direct message, a thread", async () => {
  await openRow(session, "c-general");
  const general = await offered(".bv-main");
  assert.ok(!general.includes("invite") && !general.includes("leave"), JSON.stringify(general));
  assert.ok(general.includes("topic") && general.includes("velmo"), JSON.stringify(general));

  await openRow(session, "d-ana-ben");
  const dm = await offered(".bv-main");
  assert.deepEqual(dm, ["velmo", "mute", "unmute", "away", "status", "poll", "shrug", "dm", "browse", "search"]);

  await openRow(session, "c-general");
  await session.waitFor("return !!document.querySelector('#msg-m-thread .bv-thread-link');");
  await session.execute("document.querySelector('#msg-m-thread .bv-thread-link').scrollIntoView({ block: 'center' }); return true;");
  await session.click(await session.find("#msg-m-thread .bv-thread-link"));
  await session.waitFor("return !!document.querySelector('.bv-thread .bv-composer-input');");
  const thread = await offered(".bv-thread");
  // A thread's composer has no dialog opener.
  assert.deepEqual(thread, ["away", "status", "poll", "shrug", "search"]);
});
