// Reduced motion in the real web view. WebKitGTK answers
// prefers-reduced-motion from GTK's animations setting, so this journey turns
// it off in the private desktop's GTK settings before the program starts:
// dialogs then open without their slit animation and the typing dots stand.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { showSection, startGallery } from "./frame-page.mjs";

let gallery, session;

before(async () => {
  // with-session.sh gives every journey a configuration folder of its own.
  const config = process.env.XDG_CONFIG_HOME;
  assert.ok(config, "the private session names its configuration folder");
  mkdirSync(path.join(config, "gtk-3.0"), { recursive: true });
  writeFileSync(path.join(config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
  gallery = await startGallery();
  session = gallery.session;
});

after(async () => {
  await gallery?.stop();
});

test("with GTK animations off nothing on the page moves", async () => {
  await gallery.open("?palette=dark");
  assert.equal(await session.execute(`return matchMedia("(prefers-reduced-motion: reduce)").matches`), true);

  // The typing dots stand where they are, sampled over more than a cycle.
  await showSection(session, "conversation");
  const tops = await session.executeAsync(`
    const dots = [...document.querySelectorAll(".bv-typing-dots > i")];
    const seen = new Set();
    const sample = () => seen.add(dots.map((d) => d.getBoundingClientRect().top).join(","));
    const timer = setInterval(sample, 60);
    setTimeout(() => (clearInterval(timer), done([...seen])), 1500);`);
  assert.equal(tops.length, 1, `the dots moved: ${tops.join(" | ")}`);

  // The dialog is there at once, at full size, with nothing running.
  await showSection(session, "frame");
  await session.clickButton("New channel");
  const opened = await session.executeAsync(`
    const wait = () => {
      const d = document.querySelector("[role=dialog]");
      if (!d) return requestAnimationFrame(wait);
      done({
        // Longest of its animations in ms: none, or one cut to nothing.
        longest: Math.max(0, ...d.getAnimations().map((a) => a.effect.getComputedTiming().duration)),
        duration: parseFloat(getComputedStyle(d).animationDuration),
        clip: getComputedStyle(d).clipPath,
        opacity: getComputedStyle(d).opacity,
      });
    };
    wait();`);
  assert.ok(opened.longest <= 0.1, `an animation of ${opened.longest} ms`);
  assert.ok(opened.duration <= 0.0001, `animation-duration ${opened.duration}s`);
  assert.equal(opened.opacity, "1");
  assert.ok(/^(none|inset\(0px\))$/.test(opened.clip), opened.clip);
  await session.screenshot("e2e-frame-dark-dialog-still.png");
});
