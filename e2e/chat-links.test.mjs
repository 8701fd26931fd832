// Message links given to the program, and the ways out of a workspace from
// the account menu, in the real program.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { eventually, trayTooltip } from "./harness.mjs";
import { accountItem, as, openChat, startChat, toastShown } from "./chat-journey.mjs";

let devserver, driver, session;

before(async () => {
  ({ devserver, driver } = await startChat({
    before: (d) => as(d, "u-ben", "post", { channelId: "c-launch", body: "<@u-ana> are you in?" }),
  }));
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

test("a message link with a trailing slash opens its conversation", async () => {
  session = await openChat(driver, ["velmo://message/ws-harbour/m-pdf/"]);
  await session.waitFor("return document.querySelector('.bv-main')?.dataset.conversation === 'c-design'");
  const asked = await devserver.control("/requests?prefix=/api/workspaces/ws-harbour/chat/messages/m-pdf/around");
  assert.equal(asked.length, 1);
});

test("a link to another workspace shows the switch hint and opens nothing", async () => {
  await session.close();
  session = await openChat(driver, ["velmo://message/ws-elsewhere/m-1"]);
  const hint = "That link is to a message in another workspace. Switch to it, then open the link again.";
  await session.waitFor(`return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes(${JSON.stringify(hint)}))`);
  await toastShown(session, hint);
  assert.equal((await devserver.control("/requests?prefix=/api/workspaces/ws-elsewhere")).length, 0);
});

test("Switch workspace and Sign out from the account menu; the tray goes back to plain", async () => {
  assert.equal(await eventually(() => trayTooltip(), "Velmo — 1 unread"), "Velmo — 1 unread");
  await session.screenshot("e2e-chat-account.png");
  await accountItem(session, "Switch workspace");
  await session.waitFor("return !!document.querySelector('.bv-picker button.bv-ws-row')");
  assert.equal(await eventually(() => trayTooltip(), "Velmo"), "Velmo");
  await session.click(await session.find("button.bv-ws-row"));
  await session.waitFor("return document.querySelectorAll('.bv-sidebar .bv-row[data-conversation]').length > 0");
  assert.equal(await eventually(() => trayTooltip(), "Velmo — 1 unread"), "Velmo — 1 unread");

  await accountItem(session, "Sign out");
  await session.waitForDialog();
  await session.clickButton("Sign out", 20000, "//*[@role='alertdialog']");
  await session.waitFor("return !!document.querySelector('.bv-signin')");
  assert.equal(await eventually(() => trayTooltip(), "Velmo"), "Velmo");
});
