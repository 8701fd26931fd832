// Message links given to the program, and the ways out of a workspace from
// the account menu, in the real program.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { eventually, trayTooltip } from "./harness.mjs";
import { accountItem, as, dismissToasts, openChat, openRow, requests, startChat, toastShown } from "./chat-journey.mjs";

const OTHER_WORKSPACE_HINT = "That link is to a message in another workspace. Switch to it, then open the link again.";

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
  await toastShown(session, OTHER_WORKSPACE_HINT);
  assert.equal((await devserver.control("/requests?prefix=/api/workspaces/ws-elsewhere")).length, 0);
});

// The header of the open conversation, as the user reads it.
const headerName = () => session.execute("return document.querySelector('.bv-main .bv-conv-name')?.textContent ?? null");

test("a message link in a message: into another workspace it shows the hint and opens nothing; into this one it opens its message", async () => {
  // A workspace Ana is not in, and a link into it that names a message id of this one.
  const elsewhere = await devserver.control("/workspaces", { name: "Dry Dock", members: ["u-ben"] });
  const here = "velmo://message/ws-harbour/m-pdf";
  const there = `velmo://message/${elsewhere.id}/m-pdf`;
  const posted = await as(devserver, "u-ben", "post", { channelId: "c-general", body: `Both: ${here} and ${there}` });
  await openRow(session, "c-general");
  const link = (href) => `#msg-${posted.id} .bv-msg-link[title="${href}"]`;
  await session.waitFor("return !!document.querySelector(arguments[0])", { args: [link(there)] });
  const aroundPath = "/api/workspaces/ws-harbour/chat/messages/m-pdf/around";
  const askedBefore = (await requests(devserver, aroundPath)).length;
  const generalName = await headerName();

  await session.execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [link(there)]);
  await session.click(await session.find(link(there)));
  await toastShown(session, OTHER_WORKSPACE_HINT);
  await session.screenshot("e2e-link-other-workspace.png");
  assert.equal(await headerName(), generalName);
  assert.equal((await requests(devserver, aroundPath)).length, askedBefore);
  await dismissToasts(session);

  // This workspace's link beside it opens its message where it lives.
  await session.click(await session.find(link(here)));
  await session.waitFor("return !!document.getElementById('msg-m-pdf') && document.querySelector('.bv-main .bv-conv-name')?.textContent === 'design'");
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
