// Sign-in, workspace choice, restart, offline and sign-out through the real
// program, the stand-in and the keyring.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { accountItem, removeIndexedDb, stored } from "./chat-journey.mjs";
import { followSignIn, secretTool, startDevserver, startSignedOut, waitUntil } from "./harness.mjs";

let driver, session, devserver, browser;

const storedToken = () => {
  try {
    return secretTool(["lookup", "service", "BraskVelmo/auth_token"]);
  } catch {
    return "";
  }
};

async function restart() {
  await session?.close();
  session = await driver.session();
}

const control = (...args) => devserver.control(...args);

before(async () => {
  ({ browser, devserver, driver, session } = await startSignedOut());
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

test("without a token the sign-in screen shows", async () => {
  await session.waitFor("return !!document.querySelector('.bv-signin[data-phase=\"form\"]')");
  await session.screenshot("e2e-signin.png");
  assert.equal(storedToken(), "");
});

test("signing in through the browser lands in the workspace", async () => {
  await session.fill(await session.find("#signin-email"), "ana@velmo.test");
  await session.clickButton("Continue");
  const url = await browser.next();
  assert.match(url, /^http:\/\/localhost:4100\/desktop-auth\?challenge=/);
  const page = await followSignIn(url);
  assert.equal(page.status, 200);
  await session.waitFor(
    "return !!document.querySelector('.bv-app[data-workspace], .bv-picker[data-phase=\"ready\"]')",
  );
  if (await session.execute("return !!document.querySelector('.bv-picker')")) {
    await session.screenshot("e2e-picker.png");
    await session.click(await session.find("button.bv-ws-row"));
    await session.waitFor("return !!document.querySelector('.bv-app[data-workspace]')");
  }
  // The open conversation mounts a frame after the sidebar.
  await session.waitFor("return !!document.querySelector('.bv-main .bv-composer-input')");
  await session.screenshot("e2e-workspace.png");
  const token = storedToken();
  assert.notEqual(token, "");
  assert.ok(!page.body.includes(token), "the callback page never shows the token");
});

test("a restart restores the session and the workspace", async () => {
  const chosen = await session.execute("return document.querySelector('.bv-app').dataset.workspace");
  await restart();
  await session.waitFor("return !!document.querySelector('.bv-app[data-workspace]')");
  assert.equal(await session.execute("return document.querySelector('.bv-app').dataset.workspace"), chosen);
});

test("without the service the last session shows from its snapshot; with nothing stored, the offline screen; the app recovers", async () => {
  const chosen = await session.execute("return document.querySelector('.bv-app').dataset.workspace");
  // The last session is kept a second after it settles.
  await waitUntil(async () => (await stored(session, `u-ana:${chosen}:snapshot`)) !== null, { what: "the stored snapshot" });
  devserver.stop();
  await restart();
  await session.waitFor("return document.querySelector('.bv-app')?.dataset.workspace === arguments[0]", { args: [chosen] });
  await session.waitFor("return document.querySelector('.bv-connection')?.textContent.trim() === 'Reconnecting'");
  await session.screenshot("e2e-offline-snapshot.png");

  await session.close();
  removeIndexedDb();
  session = await driver.session();
  await session.waitFor("return !!document.querySelector('.bv-offline[data-phase=\"offline\"]')");
  const texts = await session.execute(
    "return [...document.querySelectorAll('.bv-offline p')].map((p) => p.textContent.trim())",
  );
  assert.ok(texts.includes("Could not reach Torvane. You are still signed in — check your connection."), texts.join(" | "));
  // Under it, the session check's own reason in a muted line.
  assert.ok((await session.execute("return document.querySelector('.bv-offline-reason')?.textContent ?? ''")).length > 0);
  await session.screenshot("e2e-offline.png");
  devserver = await startDevserver(["--seed", "--auto-sign-in", "ana@velmo.test"]);
  // The stand-in lost its sessions with its memory: sign in there again
  // under the stored token's user is impossible, so the app asks again.
  await session.waitFor(
    "return !!document.querySelector('.bv-app[data-workspace], .bv-signin')",
    { timeout: 30000 },
  );
});

test("signing out clears the keyring", async () => {
  if (await session.execute("return !!document.querySelector('.bv-signin')")) {
    await session.fill(await session.find("#signin-email"), "ana@velmo.test");
    await session.clickButton("Continue");
    await followSignIn(await browser.next());
    await session.waitFor("return !!document.querySelector('.bv-app[data-workspace]')");
  }
  await accountItem(session, "Sign out");
  await session.waitForDialog();
  await session.clickButton("Sign out", 20000, "//*[@role='alertdialog']");
  await session.waitFor("return !!document.querySelector('.bv-signin')");
  assert.equal(storedToken(), "");
});

test("a 401 from the service signs out locally", async () => {
  await session.fill(await session.find("#signin-email"), "ana@velmo.test");
  await session.clickButton("Continue");
  await followSignIn(await browser.next());
  await session.waitFor("return !!document.querySelector('.bv-app[data-workspace]')");
  await control("/faults", { path: "/api/workspaces", method: "GET", status: 401,
                             body: { message: "Signed out", error: "UNAUTHORIZED" } });
  await restart();
  await session.waitFor("return !!document.querySelector('.bv-signin')");
  await control("/faults", undefined, "DELETE");
});
