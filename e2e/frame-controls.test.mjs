// The frame's controls in the real window: the update's toast keeps off
// what a person presses next; at the narrowest window the program allows,
// with each side pane open, every control stays inside its column and takes
// the pointer; every kind of control shows the frame's one focus mark in
// both grounds; the account menu's labels line up; the accessibility
// engine finds no unnamed field and no name that leaves out what it shows.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { isDeepStrictEqual } from "node:util";

import { TOAST_COVERS, dismissToasts, holdToast, settledToast, toastShown } from "./chat-journey.mjs";
import { settled } from "./dialog-steps.mjs";
import { frameShots, raisedShots, showGround, sized } from "./frame-page.mjs";
import { withConversation } from "./messages-journey.mjs";
import { openPrefs, prefTab } from "./prefs-steps.mjs";

const ctx = withConversation();
const NONE = { light: [], dark: [] };

// The controls of the sidebar, the conversation and the pane that a person
// can see and press, and of those the ones that leave their column or that
// something else would take the pointer from: "column: control (left–right
// of column left–right) → what the pointer reaches". A control scrolled out
// of its list, a disabled one and a toast over one are left out.
const STRAYS = `
  const CONTROLS = "button, a[href], input, select, textarea, [role=tab], [role=button], [role=radio], [role=switch], [contenteditable=true]";
  const scroller = (el) => {
    for (let p = el.parentElement; p; p = p.parentElement) {
      const s = getComputedStyle(p);
      if (/(auto|scroll)/.test(s.overflowY + s.overflowX)) return p.getBoundingClientRect();
    }
    return { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  };
  const name = (el) => (el.getAttribute("aria-label") || el.textContent.trim() || el.className).slice(0, 30);
  const out = [];
  for (const column of document.querySelectorAll(".bv-sidebar, .bv-main, .bv-pane")) {
    const c = column.getBoundingClientRect();
    for (const el of column.querySelectorAll(CONTROLS)) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || el.disabled) continue;
      const x = r.left + r.width / 2, y = r.top + r.height / 2, s = scroller(el);
      if (x < s.left || x > s.right || y < s.top || y > s.bottom || y > innerHeight) continue;
      const hit = document.elementFromPoint(x, y);
      const outside = r.left < c.left - 0.5 || r.right > c.right + 0.5;
      // A list's sticky day label passes over its rows as it scrolls.
      const taken = hit && !el.contains(hit) && !hit.closest("[data-sonner-toaster], .bv-day");
      if (outside || taken)
        out.push(column.className.split(" ")[0] + ": " + name(el) + " (" + [r.left, r.right, c.left, c.right].map(Math.round).join("–") + ")" + (taken ? " → " + hit.tagName.toLowerCase() + "." + hit.className : ""));
    }
  }
  return out;`;

const strays = (session) => session.execute(STRAYS);

// What a person presses in a dialog, and in the page when no dialog is open.
const DIALOG_CONTROLS = "[role=dialog] :is(button, select, input, [role=radio], [role=switch], [role=checkbox])";
const PAGE_CONTROLS = ":is(.bv-rail, .bv-sidebar, .bv-main, .bv-pane) :is(button, a[href], input, select, [role=button], [role=radio], [role=switch], [contenteditable=true])";

/**
 * What the toasts cover in the first frame in which `condition` (a page
 * expression) holds, waiting frame by frame until it does: what a person
 * sees the moment something shows, not once the page has settled.
 */
const firstFrameWhen = (session, condition, also, timeout = 20000) =>
  session.executeAsync(
    `const end = performance.now() + arguments[1];
     const tick = () => {
       if (${condition}) return done((() => { ${TOAST_COVERS} })() ?? { covered: [], none: true });
       if (performance.now() > end) return done({ covered: ["the condition never held: " + ${JSON.stringify(condition)}] });
       requestAnimationFrame(tick);
     };
     requestAnimationFrame(tick);`,
    [also, timeout],
  );

// A toast on demand: the conversation's star, pressed from the page (under
// an open dialog too), says "Starred" and then "Removed from Starred".
let starred = false;
async function raiseToast(session) {
  await session.execute("document.querySelector('.bv-conv-head .bv-star').click(); return true;");
  starred = !starred;
  await toastShown(session, starred ? "Starred" : "Removed from Starred");
}

test("the update's toast covers none of Preferences' controls, nor the bar of the message row under the pointer", async () => {
  const { session } = ctx;
  // It comes by itself a while after the start, once for the page.
  await toastShown(session, "Velmo 0.5.0 is ready");
  await openPrefs(session);
  await prefTab(session, "notifications");
  await holdToast(session);
  const inPrefs = await settledToast(session, DIALOG_CONTROLS);
  assert.deepEqual(inPrefs.covered, []);
  await session.screenshot("e2e-frame-dark-prefs-toast.png");
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[role=dialog]')");

  // The first message below the tabs, where the stack's column starts.
  const top = await session.execute(`const tabs = document.querySelector(".bv-main .bv-tabs").getBoundingClientRect().bottom;
    return [...document.querySelectorAll(".bv-main .bv-msg")].find((m) => m.getBoundingClientRect().top >= tabs)?.id;`);
  await session.hover(await session.find(`#${top}`));
  // In the very frame that first shows the bar, not a moment later.
  const onRow = await firstFrameWhen(session, `!!document.querySelector("#${top} .bv-msg-actions")?.getClientRects().length`, `#${top} .bv-msg-actions button`);
  assert.deepEqual(onRow.covered, []);
  await session.screenshot("e2e-frame-dark-row-toast.png");
  await dismissToasts(session);
});

const paneOpen = "return !!document.querySelector('.bv-pane')";
// Open, and showing what it loaded: no spinner but a list's "load more" row, whose next page comes as it scrolls.
const paneLoaded = "return !!document.querySelector('.bv-pane') && ![...document.querySelectorAll('.bv-pane .bv-spinner')].some((s) => !s.closest('.bv-load-more'))";
const clickInPage = (session, css) => session.execute(`document.querySelector(${JSON.stringify(css)}).click(); return true;`);

// The rail's Saved button, pressed from the page.
const pressSaved = (session) =>
  session.execute(
    "document.evaluate(\"//button[contains(@class,'bv-rail-button')][.//span[normalize-space()='Saved']]\", document, null, 9, null).singleNodeValue.click(); return true;",
  );

async function closePane(session) {
  await clickInPage(session, ".bv-pane .bv-pane-head button[aria-label=Close]");
  await session.waitFor("return !document.querySelector('.bv-pane')");
}

test("no toast covers a control: after each switch of Preferences' pane from its first frame, over Preferences and beside a side pane in smaller windows", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  await openPrefs(session);
  for (const key of ["availability", "notifications", "navigation", "appearance", "messages", "read", "updates"]) {
    await raiseToast(session);
    const switched = await session.executeAsync(
      `document.querySelector(".bv-prefs-tab[data-pane=" + arguments[0] + "]").click();
       const tick = () => document.querySelector(".bv-prefs-pane")?.dataset.pane === arguments[0]
         ? done((() => { ${TOAST_COVERS} })() ?? { covered: [] })
         : requestAnimationFrame(tick);
       requestAnimationFrame(tick);`,
      [key, DIALOG_CONTROLS],
    );
    assert.deepEqual(switched.covered, [], key);
    assert.deepEqual((await settledToast(session, DIALOG_CONTROLS)).covered, [], key);
  }
  const found = {};
  for (const [width, height] of [
    [1000, 700],
    [900, 600],
  ]) {
    await sized(session, width, height);
    await prefTab(session, "appearance");
    await raiseToast(session);
    found[`Preferences at ${width}`] = (await settledToast(session, DIALOG_CONTROLS)).covered;
    await session.screenshot(`e2e-frame-dark-${width}-prefs-toast.png`);
  }
  await session.chord("Escape");
  await session.waitFor("return !document.querySelector('[role=dialog]')");
  for (const [width, height] of [
    [1000, 700],
    [900, 600],
  ]) {
    await sized(session, width, height);
    await pressSaved(session);
    await session.waitFor(paneLoaded, { timeout: 20000 });
    await raiseToast(session);
    found[`Saved open at ${width}`] = (await settledToast(session, PAGE_CONTROLS)).covered;
    await session.screenshot(`e2e-frame-dark-${width}-pane-toast.png`);
    await closePane(session);
  }
  assert.deepEqual(Object.entries(found).filter(([, covered]) => covered.length), []);
  await sized(session, 1280, 820);
  await dismissToasts(session);
});

test("at the narrowest window, with each pane open, every control stays inside its column and takes the pointer", async () => {
  const { session } = ctx;
  await sized(session, 900, 600);
  await dismissToasts(session);
  const found = {};
  found.none = await strays(session);
  const panes = [
    ["saved", async () => pressSaved(session)],
    [
      "search",
      async () => {
        await session.type(await session.find("input.bv-search-field"), "the\uE007");
      },
    ],
    ["threads", async () => session.execute("document.evaluate(\"//button[contains(@class,'bv-row-top')][.//*[normalize-space()='Threads']]\", document, null, 9, null).singleNodeValue.click(); return true;")],
    ["thread", async () => clickInPage(session, ".bv-main .bv-thread-link")],
    ["profile", async () => clickInPage(session, ".bv-main .bv-msg-face")],
  ];
  for (const [kind, open] of panes) {
    await open();
    await session.waitFor(paneOpen, { timeout: 20000 });
    // Measured once it has loaded: a pane that never loads fails here.
    await session.waitFor(paneLoaded, { timeout: 20000 });
    if (kind === "saved" || kind === "thread") {
      const faults = await frameShots(session, `narrow-${kind}`, { ready: paneOpen });
      assert.deepEqual(faults, NONE);
    }
    found[kind] = await strays(session);
    await closePane(session);
  }
  // A little wider, with the sidebar at its usual width: Saved open at 1000 px.
  await sized(session, 1000, 700);
  await pressSaved(session);
  await session.waitFor(paneOpen);
  found["saved at 1000"] = await strays(session);
  await session.screenshot("e2e-frame-dark-1000-saved.png");
  await closePane(session);
  const stray = Object.entries(found).filter(([, controls]) => controls.length);
  assert.deepEqual(stray, [], JSON.stringify(stray, null, 1));
  await sized(session, 1280, 820);
});

// Every kind of control with the keyboard's focus: the outline's look, and
// the accent it should be drawn in.
const FOCUS_LOOK = `
  const probe = document.createElement("i");
  probe.style.color = "var(--hud-acc)";
  document.body.append(probe);
  const accent = getComputedStyle(probe).color;
  probe.remove();
  const el = arguments[0];
  const s = getComputedStyle(el);
  return { visible: el.matches(":focus-visible"), mark: [s.outlineStyle, s.outlineWidth, s.outlineOffset].join(" "), accent: s.outlineColor === accent, radius: s.borderTopLeftRadius };`;

const MARK = { visible: true, mark: "solid 2px -1px", accent: true, radius: "0px" };

/**
 * Puts the focus on what `css` finds and reads its mark. The focus moves on
 * with Tab first, so that the page takes the next move as the keyboard's
 * too (a focus that follows a click shows no mark).
 */
async function focusLook(session, css) {
  const el = { "element-6066-11e4-a52e-4f735466cecf": await session.find(css) };
  await session.chord("Tab");
  await session.execute("arguments[0].scrollIntoView({ block: 'center' }); arguments[0].focus(); return true;", [el]);
  return session.execute(FOCUS_LOOK, [el]);
}

test("every kind of control shows the frame's focus mark, square and in the accent, in both grounds", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  const chat = [
    ["a rail button", ".bv-rail-button"],
    ["a sidebar row", ".bv-sidebar .bv-row-main"],
    ["a tab", ".bv-tabs .bv-tab"],
    ["an author's face", ".bv-main .bv-msg-face"],
    ["a poll's option", ".bv-main .bv-poll-option"],
  ];
  const looks = {};
  for (const ground of ["light", "dark"]) {
    await showGround(session, ground);
    for (const [name, css] of chat) looks[`${ground}: ${name}`] = await focusLook(session, css);
    await session.screenshot(`e2e-frame-${ground}-focus-poll.png`);
    await openPrefs(session);
    await prefTab(session, "notifications");
    looks[`${ground}: the notification sound's select`] = await focusLook(session, ".bv-prefs-pane select");
    await session.screenshot(`e2e-frame-${ground}-focus-select.png`);
    looks[`${ground}: a dialog's ×`] = await focusLook(session, "[role=dialog] .bv-ui-dialog-x");
    await session.screenshot(`e2e-frame-${ground}-focus-close.png`);
    await session.chord("Escape");
    await session.waitFor("return !document.querySelector('[role=dialog]')");
  }
  const off = Object.entries(looks).filter(([, look]) => !isDeepStrictEqual(look, MARK));
  assert.deepEqual(off, []);
});

// Where each item's label starts, and what it says.
const LABEL_STARTS = `
  return [...document.querySelectorAll(".bv-account-menu > [role=menuitem]")].map((item) => {
    const text = [...item.childNodes].find((n) => n.nodeType === 3 && n.textContent.trim());
    const range = document.createRange();
    range.selectNodeContents(text);
    return [text.textContent.trim(), Math.round(range.getBoundingClientRect().left)];
  });`;

test("the account menu's labels start one above the other", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  const starts = [];
  const open = async () => {
    await settled(async () => session.click(await session.find("button.bv-me")));
    await session.waitFor("return !!document.querySelector('.bv-account-menu [role=menuitem]')");
    starts.push(await session.execute(LABEL_STARTS));
  };
  assert.deepEqual(await raisedShots(session, "account-menu", open, "return !document.querySelector('.bv-account-menu')"), NONE);
  for (const items of starts) {
    assert.ok(items.some(([label]) => label === "Set yourself as away"), JSON.stringify(items));
    assert.deepEqual(new Set(items.map(([, left]) => left)).size, 1, JSON.stringify(items));
  }
});

// The accessibility engine's own rules on the chat as the window draws it.
const AXE = readFileSync(fileURLToPath(new URL("../web/node_modules/axe-core/axe.min.js", import.meta.url)), "utf8");

test("the chat names its message box, and no control's name leaves out what it shows", async () => {
  const { session } = ctx;
  await dismissToasts(session);
  await session.waitFor("return !!document.querySelector('.bv-main .bv-rich-input')");
  const found = await session.executeAsync(
    `${AXE}
     axe.run(document, { runOnly: { type: "rule", values: ["aria-input-field-name", "label-content-name-mismatch"] } })
       .then((r) => done(r.violations.flatMap((v) => v.nodes.map((n) => v.id + ": " + n.html.slice(0, 100)))), (e) => done(["axe: " + e]));`,
  );
  assert.deepEqual(found, []);
});
