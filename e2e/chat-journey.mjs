// What the chat journeys share: Ana's open workspace against a seeded
// stand-in, and the reading of what a user sees in it (sidebar rows, the
// connection label, toasts, the tray).
import assert from "node:assert/strict";
import { readdirSync, rmSync, statSync } from "node:fs";
import path from "node:path";
import { after, before } from "node:test";

import { Driver, installFakeBrowser, startDevserver, storeSignedInToken } from "./harness.mjs";

export const WS = "ws-harbour";
export const CHAT = `/api/workspaces/${WS}/chat`;

/**
 * A seeded stand-in pinging every second, Ana's token in the keyring, and
 * `before(devserver)` run before the program starts. Answers the parts (and
 * Ana's token, for REST calls of her own); the page is left to `openChat`.
 * With `browser`, the test's own browser takes the program's sign-in pages.
 */
export async function startChat({ before = async () => {}, devserverArgs = [], browser = false } = {}) {
  const devserver = await startDevserver(["--seed", "--ping-ms", "1000", ...devserverArgs]);
  const token = await storeSignedInToken(devserver, "ana@velmo.test");
  await before(devserver);
  const fakeBrowser = browser ? installFakeBrowser() : null;
  const driver = await Driver.start();
  return { devserver, driver, token, browser: fakeBrowser };
}

/** A fresh program window, waiting until the workspace's sidebar shows. */
export async function openChat(driver, args = [], timeout = 60000) {
  const session = await driver.session(args);
  await waitForSidebar(session, timeout);
  return session;
}

/** Starts the stand-in (with `startChat`'s `options`) and the program signed
 * in as Ana before the file's tests, hands them to `ready`, and stops both
 * after the tests. */
export function withChat(ready, options = {}) {
  let started = {};
  before(async () => {
    started = await startChat(options);
    started.session = await openChat(started.driver);
    ready(started);
  });
  after(async () => {
    await started.session?.close();
    started.driver?.stop();
    started.devserver?.stop();
  });
}

// The workspace is whole once its rows are in and the top bar, which comes a
// frame after them, is filled.
export const waitForSidebar = (session, timeout = 60000) =>
  session.waitFor(
    "return document.querySelectorAll('.bv-sidebar .bv-row[data-conversation]').length > 0 && !!document.querySelector('.bv-topbar .bv-search-field')",
    { timeout },
  );

/** Every conversation row of the sidebar: id, label and its marks. */
export const rows = (session) =>
  session.execute(`return [...document.querySelectorAll('.bv-sidebar .bv-row[data-conversation]')].map((r) => ({
    id: r.dataset.conversation,
    label: r.querySelector('.bv-row-label')?.textContent.trim() ?? '',
    active: r.hasAttribute('data-active'),
    unread: r.hasAttribute('data-unread'),
    count: r.querySelector('.bv-count')?.textContent.trim() ?? null,
  }))`);

export async function row(session, id) {
  return (await rows(session)).find((r) => r.id === id);
}

/**
 * The conversation on screen as the user sees it: the name in its header and
 * the label of the sidebar row marked as the current page.
 */
export const conversationShown = (session) =>
  session.execute(`return {
    header: document.querySelector('.bv-main .bv-conv-head .bv-conv-name')?.textContent.trim() ?? null,
    selected: document.querySelector('.bv-sidebar .bv-row-main[aria-current="page"] .bv-row-label')?.textContent.trim() ?? null,
  }`);

/** The connection label and whether it carries data-down. */
export const connection = (session) =>
  session.execute(`const c = document.querySelector('.bv-connection');
    return c ? { text: c.textContent.trim(), down: c.hasAttribute('data-down') } : null;`);

/** The texts of the toasts on screen. */
export const toasts = (session) =>
  session.execute("return [...document.querySelectorAll('.bv-toast')].map((t) => t.textContent.trim())");

/** Waits for a toast that says `text`, however late it comes on a busy machine. */
export const toastShown = (session, text) =>
  session.waitFor("return [...document.querySelectorAll('.bv-toast')].some((t) => t.textContent.includes(arguments[0]))", {
    args: [text],
  });

/**
 * Presses the button `label` of the toast that says `text`. A toast lives
 * four seconds, and a button pressed while its toast still slid in was
 * missed: the toasts are held first with their hotkey, Alt+T, as a keyboard
 * user does, which stops their clocks and spreads the stack; the pointer
 * then stays on the toast as it moves, and presses once it stands still.
 */
export async function pressToastButton(session, text, label) {
  const toast = `//*[contains(concat(' ', normalize-space(@class), ' '), ' bv-toast ')][contains(., ${JSON.stringify(text)})][.//button[normalize-space()=${JSON.stringify(label)}]]`;
  const button = `${toast}//button[normalize-space()=${JSON.stringify(label)}]`;
  const rectOf = (xpath) =>
    session.execute(
      "const b = document.evaluate(arguments[0], document, null, 9, null).singleNodeValue; return b && JSON.stringify(b.getBoundingClientRect());",
      [xpath],
    );
  await session.waitFor("return !!document.evaluate(arguments[0], document, null, 9, null).singleNodeValue", { args: [toast] });
  await session.chord("Alt", "t");
  for (let last = null, i = 0; i < 100; i++) {
    await session.again(async () => session.hover(await session.findXPath(toast)));
    const now = await rectOf(button);
    if (now && now === last) break;
    last = now;
    await new Promise((r) => setTimeout(r, 200));
  }
  await session.again(async () => session.clickHovered(await session.findXPath(toast), await session.findXPath(button)));
}

/** Closes every toast on screen with its own close button, as a user clears
 * what covers the corner they want to reach. */
export async function dismissToasts(session) {
  for (let round = 0; round < 5; round++) {
    const open = await session.execute("return document.querySelectorAll('.bv-toast [data-close-button]').length");
    if (!open) return;
    try {
      await session.click(await session.find(".bv-toast [data-close-button]"));
    } catch {
      // It was leaving already.
    }
    await new Promise((r) => setTimeout(r, 300));
  }
}

// What the toast stack covers: the controls of the conversation header and
// its tabs, of an open side pane and of an open dialog's head, and those
// `also` names. The stack's box is the toaster's own (transform-free) place
// with its front toast's height; null while no toast shows. A stack that
// waits for a place, hidden, covers nothing.
export const TOAST_COVERS = `
  const ol = document.querySelector("[data-sonner-toaster]");
  const front = ol ? parseFloat(ol.style.getPropertyValue("--front-toast-height")) : 0;
  if (!front) return null;
  if (getComputedStyle(ol).visibility === "hidden") return { waiting: true, covered: [] };
  const r = ol.getBoundingClientRect();
  const stack = { left: r.left, right: r.right, top: r.top, bottom: r.top + front };
  const mine = ":is(button, a[href], input, select, [role=button], [role=radio], [role=switch])";
  const controls = [...document.querySelectorAll(
    [".bv-conv-head " + mine, ".bv-tabs " + mine, ".bv-pane " + mine, "[data-slot=dialog-header]", ".bv-ui-dialog-x", arguments[0]].filter(Boolean).join(", "))];
  const covered = controls.filter((c) => {
    const b = c.getBoundingClientRect();
    return b.width > 0 && !c.closest("[data-sonner-toaster]") && stack.left < b.right && stack.right > b.left && stack.top < b.bottom && stack.bottom > b.top;
  });
  return { top: stack.top, right: stack.right, covered: covered.map((c) => c.getAttribute("aria-label") || c.textContent.trim().slice(0, 40)) };`;

/**
 * Waits until a toast shows and the page has placed it, and answers where the
 * stack sits and what it covers of what a user reaches for next (see TOAST_COVERS).
 */
export async function settledToast(session, also = "", timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    // Read in one go after the page's next frames, in which it places its toasts.
    const seen = await session.executeAsync(`requestAnimationFrame(() => requestAnimationFrame(() => done((() => { ${TOAST_COVERS} })())));`, [also]);
    if (seen) return seen;
    if (Date.now() > end) throw new Error("no toast showed to be measured");
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Rests the pointer on the newest toast, as a reader's does: it stays while the
 * pointer is there. The page may move a new stack off the control just pressed
 * a frame after it shows, leaving a pointer rested before that behind and the
 * toast's time running: the pointer rests again until the toast is under it.
 */
export async function holdToast(session) {
  const toast = "[data-sonner-toast][data-mounted=true]";
  await session.waitFor(`return !!document.querySelector(${JSON.stringify(toast)})`);
  for (let tries = 0; ; tries++) {
    await session.again(async () => session.hover(await session.find(toast)));
    const held = await session.executeAsync(
      `requestAnimationFrame(() => requestAnimationFrame(() => done(!!document.querySelector(arguments[0])?.matches(":hover"))));`,
      [toast],
    );
    if (held) return;
    if (tries === 5) throw new Error("the pointer could not rest on the toast");
  }
}

/**
 * Waits for two frames of the page: what the page measures in its next frame
 * (the toasts' place among them) has been measured and drawn. A page starved
 * of frames on a busy machine takes its time.
 */
export const framesPassed = (session) => session.executeAsync("requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");

/** The window sizes every screen is looked at in: the default and the smallest allowed. */
export const WINDOW_SIZES = [
  [1280, 820],
  [900, 600],
];

/** Sizes the window and waits until the page has laid itself out at that size. */
export async function sizeWindow(session, width, height) {
  await session.call("POST", "/window/rect", { width, height });
  await session.waitFor("return innerWidth === arguments[0] && innerHeight === arguments[1]", { args: [width, height] });
  await framesPassed(session);
}

/** Clicks what `find` finds; when a toast covers it, closes the toasts and
 * tries again, as a user would. A target that a list's reload has just
 * replaced (gone for a moment, or stale) is looked for again. */
export async function clickPastToasts(session, find, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await session.click(await find());
    } catch (e) {
      const covered = /click intercepted/.test(e.message);
      const replaced = /no such element|stale element/.test(e.message);
      if (!(covered || replaced) || Date.now() > end) throw e;
      if (covered) await dismissToasts(session);
      else await new Promise((r) => setTimeout(r, 200));
    }
  }
}

/** Clicks the conversation row of `id`. */
export async function openRow(session, id) {
  await session.click(await session.find(`.bv-sidebar .bv-row[data-conversation="${id}"] .bv-row-main`));
  await session.waitFor(`return document.querySelector('.bv-main')?.dataset.conversation === ${JSON.stringify(id)}`);
}

/** Acts as another seeded user through the stand-in. */
export const as = (devserver, user, action, body) => devserver.control(`/as/${user}/${action}`, body);

/** Requests the stand-in logged under a path prefix. */
export const requests = (devserver, prefix) => devserver.control(`/requests?prefix=${encodeURIComponent(prefix)}`);

/** Opens the account menu of the rail and picks one of its items. */
export async function accountItem(session, name) {
  // The rail comes with the chat, a moment after the workspace is chosen.
  await session.waitFor("return !!document.querySelector('button.bv-me')");
  await session.click(await session.find("button.bv-me"));
  await session.waitFor("return !!document.querySelector('.bv-account-menu [role=menuitem]')");
  await session.click(await session.findXPath(`//*[@role='menuitem'][normalize-space()=${JSON.stringify(name)}]`));
}

/** The workspace the chat shows, once it shows one. */
export const OPEN_WORKSPACE = "document.querySelector('.bv-app[data-workspace]')?.dataset.workspace";

const PRESS_THEME = "document.querySelector('nav button[aria-label=\"Theme\"]').click(); return true;";
const GROUND = "return document.documentElement.getAttribute('data-theme')";

/**
 * A screenshot in the palette shown and another in the other ground, switched
 * by the rail's theme button and back: `name` and `name` with "-light" or
 * "-dark" before its extension. The button is pressed from the page, as an
 * open dialog covers it from the pointer.
 */
export async function screenshotBothGrounds(session, name) {
  await session.screenshot(name);
  const first = await session.execute(GROUND);
  const other = first === "light" ? "dark" : "light";
  await session.execute(PRESS_THEME);
  await session.waitFor(`${GROUND} === arguments[0]`, { args: [other] });
  await session.screenshot(name.replace(/\.png$/, `-${other}.png`));
  await session.execute(PRESS_THEME);
  await session.waitFor(`${GROUND} === arguments[0]`, { args: [first] });
}

/** The message rows of the open conversation: body text and pending state, oldest first. */
export const messageRows = (session) =>
  session.execute(`return [...document.querySelectorAll('.bv-main .bv-messages .bv-msg')].map((r) => ({
    id: r.id,
    body: r.querySelector('.bv-msg-body')?.textContent ?? '',
    pending: r.dataset.pending ?? null,
    note: r.querySelector('.bv-pending-note')?.textContent.trim() ?? null,
  }))`);

/** Waits until the open conversation shows rows holding `text`; answers them. */
export const waitForMessage = (session, text, { timeout = 30000, where = "true" } = {}) =>
  session.waitFor(
    `const found = [...document.querySelectorAll('.bv-main .bv-messages .bv-msg')]
       .filter((r) => r.querySelector('.bv-msg-body')?.textContent.includes(arguments[0]))
       .map((r) => ({ id: r.id, pending: r.dataset.pending ?? null,
                      note: r.querySelector('.bv-pending-note')?.textContent.trim() ?? null }));
     return found.length > 0 && found.every((row) => ${where}) && found;`,
    { args: [text], timeout },
  );

/** The open conversation's composer field, once it is there (it comes with the conversation's first page). */
export async function composerField(session) {
  await session.waitFor("return !!document.querySelector('.bv-main .bv-composer-input');");
  return session.find(".bv-main .bv-composer-input");
}

/** Types `text` into the open conversation's composer and sends it with Enter. */
export async function sendMessage(session, text) {
  const field = await composerField(session);
  await session.click(field);
  await session.type(field, text);
  await session.chord("Enter");
}

/** Types `text` into the composer without sending it. */
export async function typeDraft(session, text) {
  const field = await composerField(session);
  await session.click(field);
  await session.type(field, text);
}

/** The composer's text in the open conversation. */
export const composerText = (session) =>
  session.execute("return document.querySelector('.bv-main .bv-composer-input')?.textContent ?? null");

/**
 * What the local cache holds under "<userId>:<workspaceId>:<name>", as JSON
 * text (null when nothing or no cache).
 */
export const stored = (session, key) =>
  session.executeAsync(`
    const open = indexedDB.open("velmo-cache");
    open.onerror = () => done(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("kv")) return done(null);
      const get = db.transaction("kv").objectStore("kv").get(arguments[0]);
      get.onsuccess = () => done(get.result === undefined ? null : JSON.stringify(get.result));
      get.onerror = () => done(null);
    };`, [key]);

/**
 * Removes the web view's stored databases (the local cache), wherever the
 * program's data folders put them; for a start with nothing stored. The
 * program must not be running.
 */
export function removeIndexedDb(dir = process.env.HOME) {
  for (const name of readdirSync(dir)) {
    const full = path.join(dir, name);
    if (!statSync(full, { throwIfNoEntry: false })?.isDirectory()) continue;
    if (name === "indexeddb" || name === "IndexedDB") rmSync(full, { recursive: true, force: true });
    else removeIndexedDb(full);
  }
}

/** The messages the stand-in holds in a conversation, read with a token of its own. */
export async function storedMessages(devserver, channelId, workspaceId = WS) {
  const { token } = await devserver.control("/sign-in", { email: "ana@velmo.test" });
  const r = await fetch(`${devserver.base}/api/workspaces/${workspaceId}/chat/channels/${channelId}/messages`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  const json = await r.json();
  return json.data?.messages ?? json.messages ?? [];
}

/** The successful message POSTs into a conversation, as [authUser, status] pairs. */
export async function messagePosts(devserver, channelId, workspaceId = WS) {
  const p = `/api/workspaces/${workspaceId}/chat/channels/${channelId}/messages`;
  return (await requests(devserver, p)).filter((r) => r.method === "POST" && r.path === p);
}

/**
 * Signs `email` in from the program's sign-in screen: the test's browser
 * receives the stand-in's page, whose form is sent with that address, and
 * the answer's redirect reaches the program's loopback listener.
 */
export async function signInFromForm(session, browser, email) {
  await session.waitFor("return !!document.querySelector('.bv-signin[data-phase=\"form\"]')");
  await session.fill(await session.find("#signin-email"), email);
  await session.clickButton("Continue");
  const page = new URL(await browser.next());
  const form = new URLSearchParams(page.searchParams);
  form.set("email", email);
  const r = await fetch(new URL("/desktop-auth", page).href, {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: form.toString(),
    redirect: "manual",
  });
  const callback = r.headers.get("location");
  if (!callback) throw new Error(`the sign-in page answered ${r.status} without a redirect`);
  await fetch(callback);
}

/**
 * After a sign-in or "Switch workspace": picks `name` (or the first
 * workspace) when the picker asks, then waits for the sidebar.
 */
export async function enterWorkspace(session, name = null) {
  await session.waitFor("return !!document.querySelector('.bv-app[data-workspace], .bv-picker[data-phase=\"ready\"]')", { timeout: 60000 });
  if (await session.execute("return !!document.querySelector('.bv-picker')")) {
    await session.click(await session.find(name ? `button.bv-ws-row[aria-label=${JSON.stringify(name)}]` : "button.bv-ws-row"));
  }
  await waitForSidebar(session);
}

/**
 * In the pick-a-time dialog: opens the time list and picks the half hour
 * after the offered one from the keyboard, as a user does (late in the day
 * the offered time sits at the list's lower edge, its next one scrolled
 * out). Keeps the offered time when it is the day's last. Answers the time
 * in the field.
 */
export async function pickLaterHalfHour(session) {
  const field = "[role=dialog] [role=combobox]";
  const offered = await session.execute("return document.querySelector(arguments[0]).textContent;", [field]);
  await session.click(await session.find(field));
  const options = await session.waitFor(
    "const o = [...document.querySelectorAll('[role=option]')].map((x) => x.textContent); return o.length === 48 && document.activeElement?.getAttribute('role') === 'option' && o;",
  );
  const next = options[options.indexOf(offered) + 1];
  if (next) {
    await session.chord("ArrowDown");
    await session.waitFor("return document.activeElement?.textContent === arguments[0];", { args: [next] });
    await session.chord("Enter");
  } else await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[role=listbox]');");
  const picked = await session.execute("return document.querySelector(arguments[0]).textContent;", [field]);
  assert.equal(picked, next ?? offered);
  return picked;
}
