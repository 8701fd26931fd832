// The composer against the seeded stand-in, signed in as Ana, either in the
// real program's conversation view or on the composer's own test page: what
// the composer journeys share.
import assert from "node:assert/strict";

import { openChat, openRow, startChat } from "./chat-journey.mjs";
import { startDevserver, storeSignedInToken } from "./harness.mjs";
import { startTestPage, testPageUrl } from "./test-page.mjs";

export const ENTRY = "conversation/composer/demo/index.html";
export const WS = "ws-harbour";

// WebDriver's key codes; a modifier stays down in one send until sent again.
export const KEY = { enter: "\uE007", shift: "\uE008", control: "\uE009" };

/** The stand-in, Ana's token in the keyring and the program serving the page. */
export async function startComposerPage() {
  const devserver = await startDevserver(["--seed"]);
  try {
    const token = await storeSignedInToken(devserver, "ana@velmo.test");
    const app = await startTestPage(ENTRY);
    return {
      devserver,
      token,
      app,
      get session() {
        return app.session;
      },
      restart: () => app.restart(),
      async stop() {
        await app.stop();
        devserver.stop();
      },
    };
  } catch (e) {
    devserver.stop();
    throw e;
  }
}

/** The real program with Ana's workspace open, in the shape of the test page's handle. */
export async function startComposerChat() {
  const { devserver, driver, token } = await startChat();
  let session;
  try {
    session = await openChat(driver);
  } catch (e) {
    driver.stop();
    devserver.stop();
    throw e;
  }
  return {
    chat: true,
    devserver,
    token,
    get session() {
      return session;
    },
    /** Ends the program and starts it again on the same profile and keyring, its workspace open. */
    async restart() {
      await session.close();
      session = await openChat(driver);
      return session;
    },
    async stop() {
      await session.close();
      driver.stop();
      devserver.stop();
    },
  };
}

/** Opens a conversation and waits until its stream is up and its field is there. */
export async function openConversation(page, channel = "c-general") {
  const { session, devserver } = page;
  if (page.chat) await openRow(session, channel);
  else await session.call("POST", "/url", { url: testPageUrl(ENTRY, `?channel=${channel}`) });
  await session.waitFor(`return !!document.querySelector(".bv-composer-input");`, { timeout: 30000 });
  const end = Date.now() + 20000;
  while ((await devserver.control("/sockets?userId=u-ana")).length === 0) {
    assert.ok(Date.now() < end, "the page's realtime stream never connected");
    await new Promise((r) => setTimeout(r, 100));
  }
  const field = await session.find(".bv-composer-input");
  await session.click(field);
  return field;
}

/** Presses keys wherever the focus is, as a person would, without moving it. */
export async function chord(session, ...keys) {
  const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...keys.reverse().map((value) => ({ type: "keyUp", value }))];
  await session.call("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  await session.call("DELETE", "/actions");
}

/** Waits until the conversation's message rows hold a text; gives their texts. */
export function waitForRow(session, text, timeout = 15000) {
  return session.waitFor(
    `const rows = [...document.querySelectorAll(".bv-main .bv-msg")];
     const body = (r) => r.querySelector(".bv-msg-body")?.textContent ?? "";
     return rows.some((r) => body(r).includes(arguments[0])) &&
       rows.map((r) => ({ body: body(r), pending: r.dataset.pending ?? null }));`,
    { args: [text], timeout },
  );
}

/** The messages the stand-in holds in a conversation, newest last. */
export async function storedMessages(page, channel = "c-general") {
  const r = await fetch(`${page.devserver.base}/api/workspaces/${WS}/chat/channels/${channel}/messages`, {
    headers: { Authorization: `Bearer ${page.token}` },
  });
  const json = await r.json();
  const list = json.data?.messages ?? json.messages ?? [];
  return [...list].sort((a, b) => a.createdAt.localeCompare(b.createdAt));
}
