// What the chat journeys share: Ana's open workspace against a seeded
// stand-in, and the reading of what a user sees in it (sidebar rows, the
// connection label, toasts, the tray).
import { Driver, startDevserver, storeSignedInToken } from "./harness.mjs";

export const WS = "ws-harbour";
export const CHAT = `/api/workspaces/${WS}/chat`;

/**
 * A seeded stand-in pinging every second, Ana's token in the keyring, and
 * `before(devserver)` run before the program starts. Answers the parts; the
 * page is left to `openChat`.
 */
export async function startChat({ before = async () => {}, devserverArgs = [] } = {}) {
  const devserver = await startDevserver(["--seed", "--ping-ms", "1000", ...devserverArgs]);
  await storeSignedInToken(devserver, "ana@velmo.test");
  await before(devserver);
  const driver = await Driver.start();
  return { devserver, driver };
}

/** A fresh program window, waiting until the workspace's sidebar shows. */
export async function openChat(driver, args = []) {
  const session = await driver.session(args);
  await waitForSidebar(session);
  return session;
}

export const waitForSidebar = (session, timeout = 60000) =>
  session.waitFor("return document.querySelectorAll('.bv-sidebar .bv-row[data-conversation]').length > 0", { timeout });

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

/** The connection label and whether it carries data-down. */
export const connection = (session) =>
  session.execute(`const c = document.querySelector('.bv-connection');
    return c ? { text: c.textContent.trim(), down: c.hasAttribute('data-down') } : null;`);

/** The texts of the toasts on screen. */
export const toasts = (session) =>
  session.execute("return [...document.querySelectorAll('.bv-toast')].map((t) => t.textContent.trim())");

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
