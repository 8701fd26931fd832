// The design-system gallery as a test page on the program's own origin, and
// what the frame journeys read from it through computed styles.
import { buildTestPage } from "./gallery-site.mjs";
import { Driver } from "./harness.mjs";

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
export async function openDialog(session, name, role) {
  await session.clickButton(name);
  await session.waitForDialog(role);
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
