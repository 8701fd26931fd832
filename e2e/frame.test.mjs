// The frame look in the real web view, on the design-system gallery: both
// grounds in both densities, dialogs with their tabs and hints, a named
// palette's plate, toasts dark on every ground, and no rounded corner
// anywhere. Screenshots: e2e-frame-<palette>-<name>.png.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { DIALOG_LOOK, ROUNDED, closeDialog, openDialog, showSection, startGallery } from "./frame-page.mjs";

let gallery, session;

before(async () => {
  gallery = await startGallery();
  session = gallery.session;
});

after(async () => {
  await gallery?.stop();
});

// Colours as the web view computes them.
const PLATES = {
  dark: { stops: ["rgb(255, 232, 115)", "rgb(255, 217, 46)", "rgb(226, 182, 0)"], ink: "rgb(20, 18, 0)" },
  light: { stops: ["rgb(255, 232, 115)", "rgb(255, 217, 46)", "rgb(226, 182, 0)"], ink: "rgb(20, 18, 0)" },
  midnight: { stops: ["rgb(168, 227, 255)", "rgb(92, 200, 255)", "rgb(42, 159, 224)"], ink: "rgb(3, 20, 33)" },
};
const LEVEL_ONE = { dark: "#d08b4f", light: "#9a5522" };

const assertPlate = (look, palette) => {
  let at = 0;
  for (const stop of PLATES[palette].stops) {
    const found = look.plate.indexOf(stop, at);
    assert.ok(found >= at, `${palette}: ${stop} in order in ${look.plate}`);
    at = found;
  }
  assert.equal(look.plateInk, PLATES[palette].ink);
};

for (const palette of ["light", "dark"])
  for (const density of ["comfortable", "compact"]) {
    test(`${palette}, ${density}: the frame parts, a conversation and the dialogs`, async () => {
      await gallery.open(`?palette=${palette}&density=${density}`);
      const suffix = density === "compact" ? "-compact" : "";

      assert.deepEqual(await session.execute(ROUNDED), []);
      const measures = await session.execute(`
        const px = (el, p) => getComputedStyle(el)[p];
        const rows = [...document.querySelectorAll("[data-gallery-conv] .bv-msg")];
        const plain = rows.find((r) => !r.hasAttribute("data-compact"));
        const continued = rows.find((r) => r.hasAttribute("data-compact"));
        const frame = document.querySelector('.bv-avatar-frame[data-level="1"]');
        return {
          motion: matchMedia("(prefers-reduced-motion: reduce)").matches,
          plain: px(plain, "paddingTop") + " " + px(plain, "paddingLeft"),
          continued: px(continued, "paddingTop"),
          day: px(document.querySelector(".bv-day > span"), "fontSize") + " " + px(document.querySelector(".bv-day"), "marginTop"),
          code: px(document.querySelector(".bv-code"), "color") === px(document.querySelector(".bv-new"), "color"),
          level: getComputedStyle(frame).getPropertyValue("--frame-color").trim(),
          dots: getComputedStyle(document.querySelector(".bv-typing-dots > i")).animationName,
        };`);
      const { motion, ...shown } = measures;
      assert.equal(motion, false);
      assert.deepEqual(
        shown,
        {
          plain: density === "compact" ? "2px 22px" : "6px 22px",
          continued: density === "compact" ? "0px" : "1px",
          day: "12.5px 22px",
          code: true,
          level: LEVEL_ONE[palette],
          dots: "bv-typing-dot",
        },
      );

      await showSection(session, "frame");
      await session.screenshot(`e2e-frame-${palette}-gallery${suffix}.png`);
      await showSection(session, "conversation");
      await session.screenshot(`e2e-frame-${palette}-chat${suffix}.png`);
      if (density === "compact") return;

      await showSection(session, "frame");
      await openDialog(session, "New channel", "dialog");
      const panel = await session.execute(DIALOG_LOOK, ["dialog"]);
      assert.equal(panel.tab, '"TORVANE  //  PANEL"');
      assert.equal(panel.hint, '"[ ESC ]  CLOSE"');
      assert.match(panel.hintInk, /^rgba\(255, 255, 255, 0\.46/);
      assert.match(panel.animation, /^bv-dialog-open 0\.3s$/);
      assertPlate(panel, palette);
      assert.deepEqual(await session.execute(ROUNDED), []);
      await session.screenshot(`e2e-frame-${palette}-dialog.png`);
      await closeDialog(session);

      await openDialog(session, "Delete message", "alertdialog");
      const confirm = await session.execute(DIALOG_LOOK, ["alertdialog"]);
      assert.equal(confirm.tab, '"TORVANE  //  CONFIRM"');
      assert.equal(confirm.hint, '"[ ESC ]  CANCEL"');
      await session.screenshot(`e2e-frame-${palette}-confirm.png`);
      await closeDialog(session);
    });
  }

test("midnight: the plate runs the palette's own gradient", async () => {
  await gallery.open("?palette=midnight");
  await showSection(session, "frame");
  await openDialog(session, "New channel", "dialog");
  const look = await session.execute(DIALOG_LOOK, ["dialog"]);
  assertPlate(look, "midnight");
  // The tab is the palette's accent with the plate's ink.
  assert.equal(look.tabFill, "rgb(92, 200, 255)");
  assert.equal(look.tabInk, "rgb(3, 20, 33)");
  await session.screenshot("e2e-frame-midnight-dialog.png");
  await session.chord("Escape");
});

for (const palette of ["light", "dark"]) {
  test(`${palette}: toasts stay dark`, async () => {
    await gallery.open(`?palette=${palette}&toasts`);
    await session.waitFor(`return document.querySelectorAll("[data-sonner-toast][data-mounted=true]").length === 3`);
    const toasts = await session.execute(`
      return [...document.querySelectorAll("[data-sonner-toast]")].map((t) => {
        const cs = getComputedStyle(t);
        return cs.backgroundColor + " " + cs.color + " " + cs.borderLeftWidth;
      });`);
    for (const look of toasts) assert.equal(look, "rgb(26, 28, 33) rgb(244, 239, 230) 3px");
    assert.deepEqual(await session.execute(ROUNDED), []);
    await session.screenshot(`e2e-frame-${palette}-toasts.png`);
  });
}
