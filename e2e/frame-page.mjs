// The design-system gallery as a test page on the program's own origin, and
// what the frame journeys read from it through computed styles.
import { buildTestPage } from "./gallery-site.mjs";
import { ANY_DIALOG, Driver } from "./harness.mjs";

const ENTRY = "ui/demo/index.html";

/** Builds the gallery and starts the program on it; `env` goes to the program. */
export async function startGallery({ env } = {}) {
  const [page, driver] = await Promise.all([buildTestPage(ENTRY), Driver.start({ env })]);
  const session = await driver.session([`--test-pages=${page.outDir}`]);
  return {
    session,
    async open(query = "") {
      await session.call("POST", "/url", { url: `app://localhost/_test/${ENTRY}${query}` });
      await session.waitFor(`return !!document.querySelector("[data-gallery=conversation]") && document.fonts.status === "loaded";`);
    },
    async stop() {
      await session.close();
      driver.stop();
      await page.remove();
    },
  };
}

/** Scrolls a gallery section to the top of the window. */
export const showSection = (session, id) =>
  session.execute(`document.querySelector('[data-gallery="${id}"]').scrollIntoView({ block: "start" });`);

/** Opens the gallery's dialog behind the trigger `name` and waits for it to settle. */
export const openDialog = (session, name, role) => session.openDialogWith(() => session.clickButton(name), role);

/** Closes the open dialog with Escape and waits until its overlay is gone too. */
export async function closeDialog(session) {
  await session.chord("Escape");
  await session.waitFor(`return !document.querySelector(${JSON.stringify(ANY_DIALOG)})`);
}

// Every element of the document, pseudo-elements included, whose corners are
// not square: at most a few, as "tag.class::pseudo radius".
export const ROUNDED = `
  const out = [];
  const sides = ["borderTopLeftRadius", "borderTopRightRadius", "borderBottomLeftRadius", "borderBottomRightRadius"];
  for (const el of document.querySelectorAll("*"))
    for (const pseudo of [null, "::before", "::after"]) {
      const cs = getComputedStyle(el, pseudo);
      const round = sides.map((s) => cs[s]).find((v) => v && !/^0px( 0px)?$/.test(v));
      if (round && out.length < 5) out.push(el.tagName.toLowerCase() + "." + el.className + (pseudo ?? "") + " " + round);
    }
  return out;`;

// The look of the open dialog of `role`: its tab and hint texts, accent,
// animation, and the plate of its first default button.
export const DIALOG_LOOK = `
  const d = document.querySelector("[role=" + arguments[0] + "]");
  const before = getComputedStyle(d, "::before"), after = getComputedStyle(d, "::after");
  const plate = document.querySelector("[data-slot=button][data-variant=default]");
  return {
    tab: before.content, tabInk: before.color, tabFill: before.backgroundColor,
    hint: after.content, hintInk: after.color,
    animation: getComputedStyle(d).animationName + " " + getComputedStyle(d).animationDuration,
    plate: getComputedStyle(plate).backgroundImage, plateInk: getComputedStyle(plate).color,
  };`;

// Open dialogs whose overflow would cut off the tab above them and the hint below.
const CLIPPING_DIALOGS = `
  return [...document.querySelectorAll("[data-slot=dialog-content], [data-slot=alert-dialog-content]")]
    .filter((d) => getComputedStyle(d).overflowX !== "visible" || getComputedStyle(d).overflowY !== "visible")
    .map((d) => "dialog." + d.className + " clips its tab");`;

const GROUND = "return document.documentElement.getAttribute('data-theme')";
// Pressed from the page: an open dialog covers the rail's button from the pointer.
// Signed out, the sign-in screen's own button flips the ground.
const PRESS_THEME = `(document.querySelector('nav button[aria-label="Theme"]')
  ?? document.querySelector('.bv-signin button[aria-label^="Switch to the"]')).click(); return true;`;

/** Sizes the program's window so that its page is `width` × `height`, and waits until the page has laid itself out anew. */
export async function sized(session, width, height) {
  await session.call("POST", "/window/rect", { width, height });
  await session.waitFor("return innerWidth === arguments[0] && innerHeight === arguments[1]", { args: [width, height] });
  // The page lays its columns out again in the frame after it reads its new size.
  await session.executeAsync("requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
}

/** Turns the real program's ground to `ground` with the rail's (or the sign-in screen's) theme button. */
export async function showGround(session, ground) {
  if ((await session.execute(GROUND)) === ground) return;
  await session.execute(PRESS_THEME);
  await session.waitFor(`${GROUND} === arguments[0]`, { args: [ground] });
}

/**
 * What the real program shows, in the light and then the dark ground:
 * e2e-frame-<ground>-<name>.png. Answers, per ground, what breaks the frame
 * look: rounded corners, and open dialogs that clip their own tab and hint.
 * `prepare`, when given, runs after each switch, and `ready` is then waited for.
 */
export async function frameShots(session, name, { prepare = async () => {}, ready = "return true" } = {}) {
  const rounded = {};
  for (const ground of ["light", "dark"]) {
    await showGround(session, ground);
    await prepare();
    await session.waitFor(ready);
    rounded[ground] = [...(await session.execute(ROUNDED)), ...(await session.execute(CLIPPING_DIALOGS))];
    await session.screenshot(`e2e-frame-${ground}-${name}.png`);
  }
  return rounded;
}

/**
 * A raised surface (a menu, a popover, the switcher) in the light and then
 * the dark ground: opened by `open` in each, shot, and closed with Escape.
 * Answers, per ground, what breaks the frame look, as `frameShots` does.
 */
export async function raisedShots(session, name, open, gone = "return true") {
  const faults = {};
  for (const ground of ["light", "dark"]) {
    await showGround(session, ground);
    await open();
    faults[ground] = [...(await session.execute(ROUNDED)), ...(await session.execute(CLIPPING_DIALOGS))];
    await session.screenshot(`e2e-frame-${ground}-${name}.png`);
    await session.chord("Escape");
    await session.waitFor(gone);
  }
  return faults;
}

// Where the first toast and the head parts of the open dialog or pane sit,
// and what the pointer would reach at the centre of the head's close button.
export const TOAST_AND_HEAD = `
  const toast = document.querySelector("[data-sonner-toast][data-mounted=true]");
  const surface = document.querySelector("[data-slot=dialog-content], .bv-pane");
  const head = surface.querySelector(".bv-ui-dialog-x, .bv-pane-head");
  const close = surface.querySelector(".bv-ui-dialog-x, .bv-pane-head button[aria-label=Close]");
  const t = toast.getBoundingClientRect(), h = head.getBoundingClientRect(), c = close.getBoundingClientRect();
  const hit = document.elementFromPoint(c.left + c.width / 2, c.top + c.height / 2);
  return { toastTop: t.top, toastLeft: t.left, headBottom: h.bottom, closeReached: close.contains(hit) };`;
