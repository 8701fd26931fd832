// The sign-in journey's edges: the smallest window with the error line, the
// sign-out confirmation in its real button look, and a 401 after which
// signing in again opens the remembered one of two workspaces.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { accountItem } from "./chat-journey.mjs";
import { followSignIn, startSignedOut } from "./harness.mjs";

let driver, session, devserver, browser, dock;

const control = (...args) => devserver.control(...args);

/** The stand-in's requests of one method and path since the log was cleared. */
async function requests(method, path) {
  const log = await control("/requests?prefix=" + encodeURIComponent(path));
  return log.filter((entry) => entry.method === method && entry.path === path);
}

async function signIn() {
  await session.waitFor("return !!document.querySelector('.bv-signin[data-phase=\"form\"]')");
  await session.fill(await session.find("#signin-email"), "ana@velmo.test");
  await session.clickButton("Continue");
  await followSignIn(await browser.next());
}

const shownWorkspace = () =>
  session.waitFor("return document.querySelector('.bv-app[data-workspace]')?.dataset.workspace");

// The look a button takes from its variant, whatever its size.
const LOOK = `
  const look = (el) => {
    const s = getComputedStyle(el);
    return { fontFamily: s.fontFamily, fontWeight: s.fontWeight, textTransform: s.textTransform,
             color: s.color, backgroundImage: s.backgroundImage,
             backgroundColor: s.backgroundColor, borderTopStyle: s.borderTopStyle,
             borderTopColor: s.borderTopColor, clipPath: s.clipPath };
  };
  const button = (root, text) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
`;

let plainDefault;

before(async () => {
  ({ browser, devserver, driver, session } = await startSignedOut());
  dock = await control("/workspaces", { name: "Dock Crew", members: ["u-ben", "u-ana"] });
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
});

test("at the smallest window the sign-in card keeps its error line and button in view", async () => {
  await session.waitFor("return !!document.querySelector('.bv-signin[data-phase=\"form\"]')");
  plainDefault = await session.execute(`${LOOK} return look(button(document, "Continue"));`);
  await session.call("POST", "/window/rect", { width: 900, height: 600 });
  await session.waitFor("return innerWidth <= 900 && innerHeight <= 600");
  await session.fill(await session.find("#signin-email"), "ana@velmo");
  await session.clickButton("Continue");
  await session.waitFor("return !!document.querySelector('#signin-error')");
  assert.equal(
    await session.execute("return document.querySelector('#signin-error').textContent"),
    "Enter the email address you use for Torvane.",
  );
  const outside = `
    const card = document.querySelector(".bv-screen-card").getBoundingClientRect();
    const bar = document.querySelector(".bv-screen-bar").getBoundingClientRect();
    const foot = document.querySelector(".bv-screen-foot").getBoundingClientRect();
    return card.top < bar.bottom || card.bottom > foot.top || card.bottom > innerHeight
      ? { card, bar: bar.bottom, foot: foot.top, height: innerHeight } : null;`;
  // The page reads its new height at once, but the short window's style
  // rules apply only from its next frame on.
  await session.waitFor(`return (() => { ${outside} })() === null;`, { timeout: 10000 }).catch(() => {});
  const left = await session.execute(outside);
  assert.equal(left, null, JSON.stringify(left));
  await session.screenshot("e2e-signin-min-window.png");
  await session.call("POST", "/window/rect", { width: 1280, height: 820 });
});

test("signing out asks first, in buttons of the real look, and is busy until the host is done", async () => {
  await signIn();
  await session.waitFor("return document.querySelectorAll('.bv-ws-row').length === 2");
  await session.click(await session.findXPath("//button[@aria-label='Dock Crew']"));
  assert.equal(await shownWorkspace(), dock.id);

  await accountItem(session, "Sign out");
  await session.waitForDialog();
  const looks = await session.execute(`${LOOK}
    const dialog = document.querySelector("[role=alertdialog]");
    return { action: look(button(dialog, "Sign out")), cancel: look(button(dialog, "Cancel")),
             height: getComputedStyle(button(dialog, "Sign out")).height };`);
  assert.deepEqual(looks.action, plainDefault);
  // Cancel is the outline button: a drawn border, not the action's look.
  assert.equal(looks.cancel.borderTopStyle, "solid");
  assert.notDeepEqual(looks.cancel, looks.action);
  assert.equal(looks.height, "36px");
  assert.match(looks.action.fontFamily, /Saira/);
  assert.equal(looks.action.textTransform, "uppercase");
  await session.screenshot("e2e-alert.png");

  await control("/requests", undefined, "DELETE");
  await control("/faults", { path: "/api/auth/sign-out", delayMs: 1500, times: 1 });
  await session.clickButton("Sign out", 20000, "//*[@role='alertdialog']");
  const busy = await session.waitFor(`
    const b = [...document.querySelectorAll("[role=alertdialog] button")].find((x) => /Signing out/.test(x.textContent));
    return b && { disabled: b.disabled, busy: b.getAttribute("aria-busy") };`);
  assert.deepEqual(busy, { disabled: true, busy: "true" });
  await session.waitFor("return !!document.querySelector('.bv-signin')");
  assert.equal((await requests("POST", "/api/auth/sign-out")).length, 1);
});

test("after a 401, signing in again opens the remembered workspace without asking", async () => {
  await signIn();
  // Sign-out kept the choice: the picker takes it by itself.
  assert.equal(await shownWorkspace(), dock.id);

  // A restart checks the restored workspace; that check meets a 401.
  await control("/faults", { path: "/api/workspaces", method: "GET", status: 401, times: 1,
                             body: { message: "Signed out", error: "UNAUTHORIZED" } });
  await session.close();
  session = await driver.session();
  await session.waitFor("return !!document.querySelector('.bv-signin[data-phase=\"form\"]')");

  await control("/requests", undefined, "DELETE");
  await signIn();
  assert.equal(await shownWorkspace(), dock.id);
  // One look at the list, the picker's: no stale check of the old session.
  assert.equal((await requests("GET", "/api/workspaces")).length, 1);
  await session.screenshot("e2e-signin-again.png");
});
