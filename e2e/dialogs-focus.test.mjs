// Dialogs in the real window, from the keyboard: closing one gives the focus
// back to the control that opened it; a toast's button over an open dialog
// takes the pointer and Alt+T reaches it; Escape closes the file viewer with
// the focus inside its PDF's frame.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { before, test } from "node:test";

import { dismissToasts } from "./chat-journey.mjs";
import { settled } from "./dialog-steps.mjs";
import { PNG, onePagePdf, sendFile } from "./files-journey.mjs";
import { DESKTOP_TOOL, KEYS } from "./harness.mjs";
import { hoverRow, withConversation } from "./messages-journey.mjs";

const ctx = withConversation();
const sent = {};

// The desktop's file manager, as the test's own: GIO opens a folder with a
// desktop entry of ours that writes each location it gets to a file.
let opened;
before(() => {
  // A user's home has a Downloads folder; the session's fresh one has none.
  mkdirSync(path.join(os.homedir(), "Downloads"), { recursive: true });
  const data = process.env.XDG_DATA_HOME;
  const config = process.env.XDG_CONFIG_HOME;
  opened = path.join(data, "opened-folders.txt");
  const script = path.join(data, "fake-folders.sh");
  mkdirSync(path.join(data, "applications"), { recursive: true });
  mkdirSync(config, { recursive: true });
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${opened}"\n`, { mode: 0o755 });
  writeFileSync(
    path.join(data, "applications", "e2e-folders.desktop"),
    `[Desktop Entry]\nType=Application\nName=E2E Folders\nExec=${script} %u\nMimeType=inode/directory;\n`,
  );
  writeFileSync(path.join(config, "mimeapps.list"), "[Default Applications]\ninode/directory=e2e-folders.desktop\n");
  writeFileSync(opened, "");
});

/** Presses a key on the program's window as the keyboard does. */
const pressKey = (key) => execFileSync(DESKTOP_TOOL, ["press-key", "Velmo", key]);

const foldersOpened = () => readFileSync(opened, "utf8").split("\n").filter(Boolean);
const dialogShown = "return !!document.querySelector('[role=dialog]')";
const inToasts = "return !!document.activeElement?.closest('[data-sonner-toaster]')";
const noDialog = "return !document.querySelector('[role=dialog], [role=alertdialog]') && !document.querySelector('.bv-ui-overlay')";
// What has the focus, in words: the control's name and where it sits.
const FOCUSED = `const f = document.activeElement;
  return f === document.body ? "the page" : (f.getAttribute("aria-label") || f.textContent.trim()).slice(0, 40) + " in " + (f.closest("[class*=bv-]")?.className.split(" ")[0] ?? f.tagName);`;

const MORE = "#msg-m-welcome .bv-msg-actions button[aria-label='More actions']";
/** A menu's item or sub-menu's trigger by its words (its key hint follows them). */
const menuItem = (words) => `//*[@role="menuitem"][starts-with(normalize-space(), ${JSON.stringify(words)})]`;

/** Puts the focus on what `find` finds and presses Enter there, as a keyboard user does. */
async function pressWithKeys(session, find) {
  await settled(async () => session.type(await find(), KEYS.Enter));
}

/**
 * Opens a dialog with `press`, closes it with Escape, and answers what has
 * the focus then, once the page has given it back (or not).
 */
async function focusAfter(session, press, opener) {
  await press();
  await session.waitFor("return !!document.querySelector('[role=dialog], [role=alertdialog]')", { timeout: 20000 });
  await session.waitForDialog(await session.execute("return document.querySelector('[role=alertdialog]') ? 'alertdialog' : 'dialog'"));
  await session.chord("Escape");
  await session.waitFor(noDialog);
  // The focus comes back a moment after the dialog has gone.
  await session
    .waitFor(`return document.activeElement === (${opener})`, { timeout: 5000 })
    .catch(() => {});
  return { back: await session.execute(`return document.activeElement === (${opener})`), focused: await session.execute(FOCUSED) };
}

test("every dialog opened from the keyboard gives the focus back to its control when it closes", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  const members = ".bv-conv-head-end button[aria-label$='members']";
  const header = (css) => async () => pressWithKeys(session, () => session.find(css));
  const cases = [
    ["the members button", header(members), `document.querySelector(${JSON.stringify(members)})`],
    ["Velmo", header(".bv-conv-head-end button:last-child"), "document.querySelector('.bv-conv-head-end button:last-child')"],
    ["the channel's details", header("button.bv-conv-title"), "document.querySelector('button.bv-conv-title')"],
    ["New message", header("nav button[aria-label='New message']"), "document.querySelector(\"nav button[aria-label='New message']\")"],
    [
      "Browse channels, from the workspace menu",
      async () => {
        await pressWithKeys(session, () => session.find("button.bv-ws-button"));
        await session.waitFor("return !!document.querySelector('[role=menu] [role=menuitem]')");
        await pressWithKeys(session, () => session.findXPath("//*[@role='menuitem'][normalize-space()='Browse channels']"));
      },
      "document.querySelector('button.bv-ws-button')",
    ],
    [
      "Forward, from a message's action bar",
      async () => {
        await hoverRow(session, "m-welcome");
        await pressWithKeys(session, () => session.find("#msg-m-welcome .bv-msg-actions button[aria-label='Forward message']"));
      },
      "document.querySelector(\"#msg-m-welcome button[aria-label='Forward message']\")",
    ],
    ...[
      ["Forward", ["Forward message…"]],
      ["a custom reminder", ["Remind me about this", "Custom…"]],
      ["Delete", ["Delete message…"]],
    ].map(([name, items]) => [
      `${name}, from a message's "More actions" menu`,
      async () => {
        await hoverRow(session, "m-welcome");
        await pressWithKeys(session, () => session.find(MORE));
        for (const item of items) {
          await session.waitFor("return !!document.evaluate(arguments[0], document, null, 9, null).singleNodeValue", { args: [menuItem(item)] });
          await pressWithKeys(session, () => session.findXPath(menuItem(item)));
        }
      },
      `document.querySelector(${JSON.stringify(MORE)})`,
    ]),
  ];
  const missed = [];
  for (const [name, press, opener] of cases) {
    const { back, focused } = await focusAfter(session, press, opener);
    if (!back) missed.push(`${name}: the focus is on ${focused}`);
  }
  assert.deepEqual(missed, []);
  // The next Tab goes on from there, not from the top of the page.
  await session.chord("Tab");
  assert.notEqual(await session.execute("return document.activeElement === document.querySelector('input.bv-search-field')"), true);
});

test("over the file viewer, a toast's button takes the pointer and Alt+T reaches it", async () => {
  const { session, devserver } = ctx;
  sent.picture = await sendFile(devserver, "u-ben", { name: "buoy.png", bytes: PNG, contentType: "image/png", body: "The new buoy" });
  await session.waitFor("return !!document.querySelector(`#msg-${arguments[0]} button.bv-image`)", { args: [sent.picture.id], timeout: 30000 });
  await dismissToasts(session);
  await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [`msg-${sent.picture.id}`]);
  await session.openDialogWith(() => settled(async () => session.click(await session.find(`#msg-${sent.picture.id} button.bv-image`))));
  const viewer = "//*[@role='dialog'][contains(@class,'bv-viewer')]";

  const savedToast = "//*[contains(concat(' ', normalize-space(@class), ' '), ' bv-toast ')][contains(., 'Saved to Downloads')]";
  await session.clickButton("Download", 20000, viewer);
  await session.waitFor("return !!document.evaluate(arguments[0], document, null, 9, null).singleNodeValue", { args: [savedToast] });
  // The pointer presses "Show" as it would anywhere: the toast, not the dialog's cover, takes it.
  await settled(async () => session.click(await session.findXPath(`${savedToast}//button[normalize-space()='Show']`)));
  assert.equal(await waitForFolder(1), path.join(os.homedir(), "Downloads"));
  assert.equal(await session.execute(dialogShown), true);
  await session.screenshot("e2e-viewer-toast-pressed.png");

  // Again, from the keyboard: Alt+T goes to the toasts and Tab on to its button.
  await session.clickButton("Download", 20000, viewer);
  await session.waitFor("return !!document.evaluate(arguments[0], document, null, 9, null).singleNodeValue", { args: [savedToast] });
  const before = await session.execute(FOCUSED);
  await session.chord("Alt", "t");
  await session.waitFor(inToasts, { timeout: 5000 });
  // Escape there leaves the toasts for where the focus was; the viewer stays.
  await session.chord("Escape");
  await session.waitFor(`return !(${inToasts.replace(/^return /, "")})`, { timeout: 5000 });
  assert.equal(await session.execute(FOCUSED), before);
  assert.equal(await session.execute(dialogShown), true);
  await session.chord("Alt", "t");
  await session.waitFor(inToasts, { timeout: 5000 });
  for (let i = 0; i < 4 && (await session.execute("return document.activeElement.textContent.trim()")) !== "Show"; i++) await session.chord("Tab");
  assert.equal(await session.execute("return document.activeElement.textContent.trim()"), "Show");
  await session.screenshot("e2e-viewer-toast-keys.png");
  await session.chord("Enter");
  await waitForFolder(2);
  assert.equal(await session.execute(dialogShown), true);
  // The toast goes with its button; Escape is the viewer's then.
  await session.waitFor("return !document.evaluate(arguments[0], document, null, 9, null).singleNodeValue", { args: [savedToast] });
  await session.chord("Escape");
  await session.waitFor(noDialog);
});

/** Waits until the file manager has been asked `n` times; answers the last location. */
async function waitForFolder(n, timeout = 20000) {
  const end = Date.now() + timeout;
  while (foldersOpened().length < n) {
    if (Date.now() > end) throw new Error(`the file manager was asked ${foldersOpened().length} times, not ${n}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  return foldersOpened()[n - 1];
}

test("Escape closes the file viewer with the focus inside its PDF", async () => {
  const { session, devserver } = ctx;
  sent.pdf = await sendFile(devserver, "u-ben", { name: "minutes-q3.pdf", bytes: onePagePdf(), contentType: "application/pdf" });
  await session.waitFor("return !!document.querySelector(`#msg-${arguments[0]} .bv-file`)", { args: [sent.pdf.id], timeout: 30000 });
  await dismissToasts(session);
  await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'center' }); return true;", [`msg-${sent.pdf.id}`]);
  await session.openDialogWith(() => session.clickButton("Preview", 20000, `//div[@id='msg-${sent.pdf.id}']`));
  await session.waitFor("const f = document.querySelector('.bv-viewer iframe.bv-viewer-frame'); return !!f && f.offsetHeight > 300;", { timeout: 30000 });
  // A press on the document puts the focus in its frame, where the page hears no key.
  await settled(async () => session.click(await session.find(".bv-viewer iframe.bv-viewer-frame")));
  await session.waitFor("return document.activeElement === document.querySelector('.bv-viewer iframe')");
  // The keyboard's Escape, through the window: the driver's own keys go into the page's view past it.
  pressKey("Escape");
  await session.waitFor(noDialog, { timeout: 10000 });
});
