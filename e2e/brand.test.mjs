// Brand animations in the real web view: the shipped scenes in the shipped
// runtime, a toast with its mascot, and the design-system gallery in every
// palette.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { GALLERY_PAGE, buildGallery, serveFolder } from "./gallery-site.mjs";
import { Driver, followSignIn, installFakeBrowser, retryOn, startDevserver } from "./harness.mjs";

// The palettes by ground: the brand scenes differ only between grounds.
const PALETTES = [
  { id: "dark", ground: "dark" },
  { id: "midnight", ground: "dark" },
  { id: "aurora", ground: "dark" },
  { id: "ember", ground: "dark" },
  { id: "amethyst", ground: "dark" },
  { id: "light", ground: "light" },
  { id: "sakura", ground: "light" },
];

// Each scene with its state machine, its number input and two values that
// must draw different pictures (mood 0 is "base", 29 "dropped"; frame
// level 0 draws nothing on purpose).
const SCENES = [
  { src: "/rive/brask-mascot.riv", machine: "Mascot", input: "mood", values: [0, 29] },
  { src: "/rive/brask-mascot-dark.riv", machine: "Mascot", input: "mood", values: [0, 29] },
  { src: "/rive/brask-emoji.riv", machine: "Emoji", input: "emoji", values: [0, 1] },
  { src: "/rive/brask-frame.riv", machine: "Frame", input: "level", values: [1, 4] },
  { src: "/rive/brask-frame-dark.riv", machine: "Frame", input: "level", values: [1, 4] },
  { src: "/rive/brask-velmo.riv", machine: "Velmo", input: "surface", values: [0, 1] },
];

// Page-side helpers, prepended to the scripts that need them.
const PIXELS = `
  const pixelsOf = (canvas) => canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  const paintedIn = (data) => { let n = 0; for (let i = 3; i < data.length; i += 4) if (data[i] > 16) n++; return n; };
  const painted = (canvas) => (canvas.width && canvas.height ? paintedIn(pixelsOf(canvas)) : 0);
`;

// Loads every scene at once in the runtime the app itself loaded, from the
// asset table. The runtime chunk is found through the main script, which
// names its lazy chunks relative to itself (the web view keeps no resource
// timing for the app's own scheme). For each scene it samples the first
// value over one whole loop, then the second value, and reports how far the
// second picture lies from every pose of the first.
const CHECK_SCENES = `${PIXELS}
  const [scenes] = arguments;
  const LOOP_MS = 2000, SAMPLES = 10;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const differing = (a, b) => {
    let n = 0;
    for (let i = 0; i < a.length; i += 4)
      if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) + Math.abs(a[i + 3] - b[i + 3]) > 48) n++;
    return n;
  };
  async function runtime() {
    const main = document.querySelector("script[type=module][src]").src;
    const text = await (await fetch(main)).text();
    const chunks = [...new Set(text.match(/\\.\\/[\\w.-]+\\.js/g) ?? [])];
    for (const chunk of chunks) {
      const m = await import(new URL(chunk, main).href);
      const rt = m.Rive ? m : m.default;
      if (rt?.Rive && rt.RuntimeLoader) return { rt, chunk: new URL(chunk, main).href };
    }
    throw new Error("no chunk of " + main + " exports the runtime");
  }
  // Six scenes load and draw at once here: on a busy machine each can take
  // a good share of a minute, and these bounds only catch one that never comes.
  async function untilPainted(canvas) {
    const end = performance.now() + 60000;
    while (performance.now() < end) {
      await frame();
      if (painted(canvas) > 0) return;
    }
    throw new Error("nothing drawn");
  }
  async function check(rt, scene, index) {
    const out = { src: scene.src };
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 160;
    canvas.style.cssText = "position:fixed;top:8px;width:160px;height:160px;z-index:99999;left:" + (8 + index * 168) + "px";
    document.body.appendChild(canvas);
    let rive = null;
    try {
      rive = await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error("load timeout")), 60000);
        const instance = new rt.Rive({
          canvas, src: scene.src, stateMachines: scene.machine, autoplay: true,
          onLoad: () => (clearTimeout(timer), resolve(instance)),
          onLoadError: (e) => (clearTimeout(timer), reject(new Error("load error: " + (e?.data ?? e)))),
        });
      });
      out.machines = rive.stateMachineNames;
      const inputs = rive.stateMachineInputs(scene.machine) ?? [];
      out.inputs = inputs.map((i) => ({ name: i.name, number: i.type === rt.StateMachineInputType.Number }));
      const input = inputs.find((i) => i.name === scene.input);
      if (!input) throw new Error("no input " + scene.input);
      const [first, second] = scene.values;
      input.value = first;
      await untilPainted(canvas);
      await sleep(400); // past the state machine's blend
      const poses = [];
      for (let k = 0; k < SAMPLES; k++) {
        await frame();
        poses.push(pixelsOf(canvas));
        await sleep(LOOP_MS / SAMPLES);
      }
      input.value = second;
      await sleep(500);
      await frame();
      const other = pixelsOf(canvas);
      out.painted = [paintedIn(poses[0]), paintedIn(other)];
      out.step = Math.max(...poses.slice(1).map((p, k) => differing(poses[k], p)));
      out.apart = Math.min(...poses.map((p) => differing(p, other)));
    } catch (e) {
      out.error = String(e?.message ?? e);
    }
    try { rive?.cleanup(); } catch {}
    canvas.remove();
    return out;
  }
  runtime()
    .then(async ({ rt, chunk }) => {
      rt.RuntimeLoader.setWasmUrl("/rive/rive.wasm");
      rt.RuntimeLoader.setWasmFallbackUrl("/rive/rive.wasm");
      return { chunk, scenes: await Promise.all(scenes.map((s, i) => check(rt, s, i))) };
    })
    .then(done, (e) => done({ error: String(e?.message ?? e) }));
`;

// What of the gallery in view has drawn: every brand canvas, every mascot's
// canvas, every still emoji picture and the fonts. A canvas seen drawn is
// not read again while its size stays (a new size clears it): reading every
// canvas's pixels at every look would take from a slow page the time it
// needs to draw.
const GALLERY_DRAWN = `
  const seen = (window.__e2eDrawn ??= new WeakMap());
  const hasPaint = (c) => {
    if (!c.width || !c.height) return false;
    const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 16) return true;
    return false;
  };
  const drawn = (c) => {
    const size = c.width + "x" + c.height;
    if (seen.get(c) === size) return true;
    if (!hasPaint(c)) return false;
    seen.set(c, size);
    return true;
  };
  const inView = (el) => {
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.bottom > 0 && r.top < innerHeight && r.right > 0 && r.left < innerWidth;
  };
  const canvases = [
    ...document.querySelectorAll(".bv-mascot canvas"),
    ...document.querySelectorAll('.bv-avatar-frame:not([data-level="0"]) .bv-avatar-frame-scene canvas'),
    ...document.querySelectorAll(".bv-brask-emoji[data-playing] canvas"),
  ].filter(inView);
  const blank = canvases.filter((c) => !drawn(c)).length;
  const mascots = [...document.querySelectorAll(".bv-mascot")].filter(inView);
  const waiting = mascots.filter((m) => !m.querySelector("canvas")).length;
  const pictures = [...document.querySelectorAll(".bv-brask-emoji img")].filter(inView);
  const unloaded = pictures.filter((img) => !img.complete || img.naturalWidth === 0).length;
  const fonts = document.fonts.status === "loaded";
  return {
    done: blank === 0 && waiting === 0 && unloaded === 0 && fonts,
    canvases: canvases.length,
    pictures: pictures.length,
    ready: canvases.length - blank + mascots.length - waiting + pictures.length - unloaded + (fonts ? 1 : 0),
  };
`;

// A busy machine draws the gallery's dozens of scenes slowly, but it keeps
// drawing them: the gallery has drawn once all of it has, and the wait
// fails only when nothing more has drawn for this long.
const GALLERY_STALL_MS = 60000;

async function galleryDrawn() {
  let best = -1;
  let since = Date.now();
  for (;;) {
    let seen = null;
    try {
      seen = await session.execute(GALLERY_DRAWN);
    } catch (e) {
      // A starved page loses a script's answer now and then; the next look asks again.
      if (!/Could not parse script result/.test(e.message)) throw e;
    }
    if (seen?.done) return seen;
    if (seen && seen.ready > best) {
      best = seen.ready;
      since = Date.now();
    } else if (Date.now() - since > GALLERY_STALL_MS) {
      throw new Error(`the gallery stopped drawing: ${JSON.stringify(seen)}`);
    }
    await new Promise((r) => setTimeout(r, 250));
  }
}

let driver, session, devserver, browser, gallery, site;
// The main view shows the app's own pages only; the test build lets it show
// the gallery's site when named at launch.
const siteArgs = () => [`--test-site=${site.origin}`];

before(async () => {
  browser = installFakeBrowser();
  // All three start together; whatever did start is kept for after() to stop.
  const started = await Promise.allSettled([
    buildGallery(),
    startDevserver(["--seed", "--auto-sign-in", "ana@velmo.test"]),
    Driver.start(),
  ]);
  [gallery, devserver, driver] = started.map((s) => s.value);
  const failed = started.find((s) => s.status === "rejected");
  if (failed) throw failed.reason;
  site = await serveFolder(gallery.outDir);
  session = await driver.session(siteArgs());
});

after(async () => {
  await session?.close();
  driver?.stop();
  devserver?.stop();
  await site?.close();
  await gallery?.remove();
});

test("every scene loads from the asset table and its input changes the picture", async () => {
  // The sign-in screen's mascot makes the app load the runtime chunk.
  await session.waitFor(
    `${PIXELS} const c = document.querySelector(".bv-signin .bv-mascot canvas"); return !!c && painted(c) > 0;`,
    { timeout: 30000 },
  );
  const result = await session.executeAsync(CHECK_SCENES, [SCENES]);
  assert.equal(result.error, undefined, result.error);
  assert.match(result.chunk, /^app:\/\/localhost\/assets\/[\w.-]+\.js$/);
  for (const [i, scene] of SCENES.entries()) {
    const got = result.scenes[i];
    const what = `${scene.src}: ${JSON.stringify(got)}`;
    assert.equal(got.error, undefined, what);
    assert.deepEqual(got.machines, [scene.machine], what);
    assert.deepEqual(got.inputs, [{ name: scene.input, number: true }], what);
    assert.ok(got.painted.every((n) => n > 500), what);
    // The second value's picture is none of the first value's poses: it
    // lies well farther from each of them than the animation moves in a step.
    assert.ok(got.apart > 1000 && got.apart > 1.5 * got.step, what);
  }
});

// Moves the mouse onto an element: a hovered toast stack opens up and its
// toasts stay until the pointer leaves.
function pointAt(element) {
  const origin = typeof element === "string" ? { "element-6066-11e4-a52e-4f735466cecf": element } : element;
  return session.call("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", duration: 0, origin, x: 0, y: 0 }],
      },
    ],
  });
}

test("a toast shows its mascot", async () => {
  await session.waitFor("return !!document.querySelector('.bv-signin[data-phase=\"form\"]')");
  await session.fill(await session.find("#signin-email"), "ana@velmo.test");
  await session.clickButton("Continue");
  assert.equal((await followSignIn(await browser.next())).status, 200);
  // The first toast and its scene come with the workspace's own load: on a
  // busy machine that takes its time.
  const toast = await session.waitFor("return document.querySelector('[data-sonner-toast].bv-toast')", {
    timeout: 60000,
  });
  // A pointer on the toast holds it open while the test looks at it.
  await pointAt(toast);
  const shown = await session.waitFor(
    `${PIXELS}
     const t = document.querySelector("[data-sonner-toast].bv-toast");
     const mascot = t?.querySelector(".bv-toast-mascot");
     const canvas = mascot?.querySelector("canvas");
     return canvas && painted(canvas) > 0
       ? { text: t.textContent, type: t.dataset.type, mood: mascot.dataset.mood }
       : false;`,
    { timeout: 60000 },
  );
  assert.deepEqual(shown, { text: "Signed in as ana@velmo.test", type: "success", mood: "win" });
  await session.screenshot("e2e-toast.png");
  await session.call("DELETE", "/actions");
});

// The palette shown: its id, or its ground for the two ground palettes.
const SHOWN_PALETTE = `
  const root = document.documentElement;
  return root.getAttribute("data-palette") ?? root.getAttribute("data-theme");`;

// A freshly loaded scene blends from its entry pose into the one it was
// asked for; with dozens of scenes in software rendering the page may run at
// a few frames a second, so the settle counts frames as well as time.
const SETTLE = `
  const t0 = performance.now();
  let frames = 0;
  const next = () => (++frames >= 12 && performance.now() - t0 >= 600 ? done() : requestAnimationFrame(next));
  requestAnimationFrame(next);`;

let galleryHeight = null;

async function waitForPalette(palette) {
  await session.waitFor(
    `const on = document.querySelector(".bv-gallery-palette[data-on]");
     return !!document.querySelector(".bv-gallery [data-gallery='frames']") && on?.dataset.paletteId === arguments[0]
       && (() => { ${SHOWN_PALETTE} })() === arguments[0];`,
    { timeout: 20000, args: [palette] },
  );
}

// Loads the gallery in a palette and waits until its scenes have drawn.
async function showGallery(palette, { toasts = false } = {}) {
  const query = `?palette=${palette}${toasts ? "&toasts" : ""}`;
  await session.call("POST", "/url", { url: `${site.origin}${GALLERY_PAGE}${query}` });
  await waitForPalette(palette);
  // The window grows to the whole gallery once, so one screenshot holds it.
  if (galleryHeight === null) {
    galleryHeight = await session.execute(
      "return Math.ceil(document.querySelector('.bv-gallery-body').getBoundingClientRect().bottom);",
    );
    const { width } = await session.call("GET", "/window/rect");
    await session.call("POST", "/window/rect", { width, height: galleryHeight });
  }
  const drawn = await galleryDrawn();
  await session.executeAsync(SETTLE);
  return drawn;
}

// The demo gallery runs dozens of live scenes at once; in software
// rendering on a busy machine its web process has been seen to go down,
// and a load of the page to fail with an error that says nothing.
// Such a crash gets one fresh session; a second failure fails the test.
async function galleryAttempt(body) {
  try {
    await body();
  } catch (e) {
    if (!/page crash or hang|Could not parse script result|invalid session id|^unknown error: $/.test(e.message)) throw e;
    console.log(`gallery: the web view went down (${e.message}); trying once more in a new session`);
    await session.close();
    session = await driver.session(siteArgs());
    galleryHeight = null;
    await body();
  }
}

test("the gallery shows the mascot moods, the emoji and the frames in every palette", () =>
  galleryAttempt(async () => {
  const backgrounds = new Set();
  let ground = null;
  for (const palette of PALETTES) {
    // A new ground reloads the page in it; another palette on the same
    // ground is picked on the page, as a person would.
    if (palette.ground !== ground) {
      await showGallery(palette.id);
      ground = palette.ground;
    } else {
      await session.click(await session.find(`.bv-gallery-palette[data-palette-id='${palette.id}']`));
      await waitForPalette(palette.id);
    }
    const drawn = await galleryDrawn();
    const counts = await session.execute(`return {
      moods: document.querySelectorAll(".bv-gallery-mood .bv-mascot canvas").length,
      emoji: document.querySelectorAll(".bv-gallery-emoji .bv-brask-emoji img").length,
      frames: document.querySelectorAll(".bv-avatar-frame[data-live]").length,
    };`);
    // Every mood and level has a live scene in view, and all of it has drawn.
    assert.deepEqual(counts, { moods: 30, emoji: 50, frames: 5 }, palette.id);
    assert.ok(drawn.canvases >= 30 + 1 + 4, `${palette.id}: ${JSON.stringify(drawn)}`);
    assert.ok(drawn.pictures >= 50, `${palette.id}: ${JSON.stringify(drawn)}`);
    backgrounds.add(
      await session.execute('return getComputedStyle(document.documentElement).getPropertyValue("--background").trim();'),
    );
    await session.screenshot(`e2e-gallery-${palette.id}.png`);
  }
  assert.equal(backgrounds.size, PALETTES.length, [...backgrounds].join(" "));
  }));

test("the gallery's toasts each show a mascot", () =>
  galleryAttempt(async () => {
  await showGallery("dark", { toasts: true });
  const moods = await session.waitFor(
    `${PIXELS}
     const toasts = [...document.querySelectorAll("[data-sonner-toast].bv-toast")];
     const moods = toasts.map((t) => {
       const c = t.querySelector(".bv-toast-mascot canvas");
       return c && painted(c) > 0 ? t.querySelector(".bv-toast-mascot").dataset.mood : null;
     });
     return toasts.length === 3 && moods.every(Boolean) ? moods.sort() : false;`,
    { timeout: 20000 },
  );
  assert.deepEqual(moods, ["heavy", "oops", "win"]);
  // A toast still sliding in from above the window has its centre outside it.
  await session.waitFor(
    `return [...document.querySelectorAll("[data-sonner-toast]")].every((t) =>
       t.dataset.mounted === "true" && t.getAnimations().every((a) => a.playState !== "running"));`,
  );
  await retryOn(/move target out of bounds/, async () => pointAt(await session.find("[data-sonner-toast].bv-toast")));
  await session.waitFor(
    "return [...document.querySelectorAll('[data-sonner-toast]')].every((t) => t.dataset.expanded === 'true');",
  );
  await session.executeAsync("setTimeout(done, 450);"); // the stack's opening transition
  await session.screenshot("e2e-gallery-toasts.png");
  await session.call("DELETE", "/actions");
  }));
