// Self-update through the real program: a copy of this build (0.4.1) runs
// from a folder of its own, signed in, with a driver attached that neither
// owns nor ends it; the next release is the 0.5.0 build, packed here and
// offered by the stand-in. A refused package leaves the program as it was;
// the install replaces the program and restarts the same process as 0.5.0.
//
// PILL: the top bar carries UpdatePill, so the journey goes through the pill
// and its toasts, with their screenshots; the Updates pane of Preferences
// shows a failure's reason, the release log after the restart, and its own
// "Check for updates".
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { WINDOW_SIZES, pressToastButton, screenshotBothGrounds, sizeWindow } from "./chat-journey.mjs";
import { BIN, Driver, startDevserver, startInspectable, storeSignedInToken } from "./harness.mjs";
import { openPrefs, prefTab } from "./prefs-steps.mjs";

const PILL = true;
const NEXT_BIN = process.env.VELMO_NEXT_BIN;
const NOTES = "Threads open beside the conversation. Faster file previews.";
const SIGNATURE_REFUSED = "The update's signature does not verify. Nothing was installed.";
const PACKAGE_PATH = "/releases/velmo/dev/velmo_0.5.0_linux-x86_64.tar.gz";

let devserver, app, driver, session, work, folder, program, packagePath, packageSize;

const sha256 = (file) => createHash("sha256").update(readFileSync(file)).digest("hex");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const control = (p, body) =>
  fetch(devserver.base + "/_control" + p, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  }).then((r) => r.json());

async function attach() {
  driver = await Driver.attach(app.inspectorPort);
  session = await driver.session();
  await session.waitFor("return document.readyState === 'complete'", { timeout: 30000 });
}

async function runningVersion() {
  const answer = await session.invoke("plugin:app|version");
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.body;
}

// The host's "update:progress" events as the page receives them.
async function recordProgress() {
  await session.execute(`
    window.__e2eProgress = [];
    window.__VELMO_IPC__.subscribe((event, payload) => {
      if (event === "update:progress") window.__e2eProgress.push(payload);
    });`);
}
const progressSoFar = () => session.execute("return window.__e2eProgress");

// Only the program, untouched: no part file, no staged program beside it.
function assertUntouched(hash) {
  assert.equal(sha256(program), hash);
  assert.deepEqual(readdirSync(folder), ["brask-velmo"]);
  process.kill(app.pid, 0);
}

// The process runs a program file other than `oldFile` from the program's
// place, by the files' identities.
function runsANewProgramFile(oldFile) {
  try {
    const running = statSync(`/proc/${app.pid}/exe`);
    const file = statSync(program);
    return file.ino !== oldFile.ino && running.ino === file.ino && running.dev === file.dev;
  } catch {
    return false;
  }
}

// What the program's process runs now, for a failure to say.
function whatRuns() {
  try {
    const state = readFileSync(`/proc/${app.pid}/stat`, "utf8").split(") ")[1][0];
    return `state ${state}, runs ${readlinkSync(`/proc/${app.pid}/exe`)}, folder ${readdirSync(folder).join(" ")}`;
  } catch (e) {
    return `the process is gone (exit code ${app.proc.exitCode}, signal ${app.proc.signalCode}); folder ${readdirSync(folder).join(" ")}`;
  }
}

// Where the top bar's search box sits: it keeps its place whatever the update control shows.
const searchBox = () =>
  session.execute("const r = document.querySelector('.bv-topbar .bv-search').getBoundingClientRect(); return { left: r.left, width: r.width };");

let searchWithPill;

const textShown = (text) =>
  session.execute(
    `return [...document.querySelectorAll("button, [data-busy], [data-sonner-toast], li")].some((e) => e.textContent.includes(arguments[0]));`,
    [text],
  );

before(async () => {
  assert.ok(NEXT_BIN, "VELMO_NEXT_BIN names the 0.5.0 build");
  work = mkdtempSync(path.join(os.tmpdir(), "velmo-update-"));
  folder = path.join(work, "program");
  mkdirSync(folder);
  program = path.join(folder, "brask-velmo");
  copyFileSync(BIN, program);
  // The next release as the feed ships it: one member, "brask-velmo".
  const stage = path.join(work, "stage");
  mkdirSync(stage);
  copyFileSync(NEXT_BIN, path.join(stage, "brask-velmo"));
  packagePath = path.join(work, "velmo_0.5.0_linux-x86_64.tar.gz");
  execFileSync("tar", ["--format=ustar", "-czf", packagePath, "-C", stage, "brask-velmo"]);
  packageSize = statSync(packagePath).size;

  devserver = await startDevserver(["--seed"]);
  await storeSignedInToken(devserver, "ana@velmo.test");
  // Offered from the start, so that the pill's first check, 8 s after the
  // page starts, finds it.
  await control("/release", { version: "0.5.0", notes: NOTES, package: packagePath, tamper: true });
  app = await startInspectable(program);
  await attach();
});

after(async () => {
  await session?.close();
  driver?.stop();
  if (app) {
    try {
      process.kill(app.pid, "SIGTERM");
    } catch {
      // Already gone.
    }
  }
  devserver?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("a tampered package is refused and the program runs on unchanged", async () => {
  const before = sha256(program);
  // The "Updated to" greeting rests on what the page stored before a restart.
  await session.execute(`localStorage.setItem("e2e.before-restart", "kept")`);
  await recordProgress();
  if (PILL) {
    await session.waitFor(`return document.body.textContent.includes("Restart to update · 0.5.0")`, { timeout: 20000 });
    searchWithPill = await searchBox();
    assert.ok(await textShown("Velmo 0.5.0 is ready"));
    await session.screenshot("e2e-update-ready.png");
    await session.clickButton("Restart to update · 0.5.0");
    await session.waitFor(`return document.body.textContent.includes("Update failed — try again")`, { timeout: 60000 });
    // The reason shows at once in a toast, not only on hover.
    await session.waitFor(`return [...document.querySelectorAll("[data-sonner-toast]")].some((t) => t.textContent.includes(arguments[0]))`, {
      args: [SIGNATURE_REFUSED],
    });
    // The "ready" toast offered what just failed: it has gone.
    await session.waitFor(`return ![...document.querySelectorAll("[data-sonner-toast]")].some((t) => t.textContent.includes("Velmo 0.5.0 is ready"))`);
    assert.deepEqual(await searchBox(), searchWithPill);
    // Hovered as a user does: on a busy machine the first move can land
    // before the button settles, so the pointer leaves and comes back.
    const end = Date.now() + 60000;
    for (;;) {
      const button = await session.findXPath(`//button[normalize-space()="Update failed — try again"]`);
      await session.call("POST", "/actions", {
        actions: [
          {
            type: "pointer",
            id: "mouse",
            actions: [
              { type: "pointerMove", origin: "viewport", x: 1, y: 1 },
              { type: "pointerMove", origin: { "element-6066-11e4-a52e-4f735466cecf": button }, x: 0, y: 0 },
            ],
          },
        ],
      });
      try {
        await session.waitFor(`return document.querySelector('[role="tooltip"]')?.textContent.includes(arguments[0])`, {
          args: [SIGNATURE_REFUSED],
          timeout: 8000,
        });
        break;
      } catch (e) {
        if (Date.now() > end) throw e;
      }
    }
    await session.screenshot("e2e-update-failed.png");
    // The Updates pane says why, too.
    await openPrefs(session);
    await prefTab(session, "updates");
    const reason = await session.waitFor("return document.querySelector('.bv-update-card [role=alert]')?.textContent");
    assert.equal(reason, SIGNATURE_REFUSED);
    assert.equal(await session.execute("return document.querySelector('.bv-update-hint').textContent"), "Version 0.5.0 could not be installed.");
    // Nothing was installed: the card offers to try again, not a restart.
    assert.deepEqual(
      await session.execute("return [...document.querySelectorAll('.bv-update-card button')].map((b) => b.textContent.trim())"),
      ["Try again"],
    );
    for (const [width, height] of WINDOW_SIZES) {
      await sizeWindow(session, width, height);
      await screenshotBothGrounds(session, `e2e-updates-pane-failed-${width}x${height}.png`);
    }
    await sizeWindow(session, ...WINDOW_SIZES[0]);
    await session.chord("Escape");
    await session.waitFor("return !document.querySelector('[role=dialog]')");
  } else {
    const check = await session.invoke("update_check");
    assert.equal(check.body?.version, "0.5.0", JSON.stringify(check));
    assert.equal(check.body.currentVersion, "0.4.1");
    const install = await session.invoke("update_install");
    assert.deepEqual(install, { ok: false, status: 400, body: SIGNATURE_REFUSED });
  }
  const progress = await progressSoFar();
  assert.ok(progress.length > 0);
  assert.equal(progress.at(-1).got, packageSize);
  assert.equal(progress.at(-1).total, packageSize);
  assertUntouched(before);
  assert.equal(await runningVersion(), "0.4.1");
  // Not put back: installing again needs another check.
  if (!PILL) assert.deepEqual((await session.invoke("update_install")).body, "No update to install. Check again.");
});

test("the signed package replaces the program and the same process restarts as 0.5.0", async () => {
  const oldFile = statSync(program);
  await control("/release", { version: "0.5.0", notes: NOTES, package: packagePath });
  // Slow enough that the page shows its progress for a screenshot even on a
  // busy machine, before the new program takes its place.
  await control("/faults", { path: PACKAGE_PATH, bytesPerSecond: Math.ceil(packageSize / 15), times: 1 });
  await recordProgress();
  if (PILL) {
    // Trying again checks first, then installs what it found.
    await session.clickButton("Update failed — try again");
    await session.waitFor(`return /Updating to 0\\.5\\.0 · \\d+%/.test(document.body.textContent)`, { timeout: 20000 });
    assert.deepEqual(await searchBox(), searchWithPill);
    await session.screenshot("e2e-update-installing.png");
  } else {
    assert.equal((await session.invoke("update_check")).body?.version, "0.5.0");
    // The install never answers: the program restarts in its place.
    await session.execute(`fetch("ipc://localhost/update_install", { method: "POST",
      headers: { "Content-Type": "application/json" }, body: "{}" }).catch(() => {});`);
  }
  // Every byte arrives before the new program starts. The restart follows
  // the last byte at once, so on a busy machine the page may be gone before
  // it answers: the new program's file, checked below, is the whole package.
  const last = await session.executeAsync(`
    const wait = () => {
      const last = window.__e2eProgress.at(-1);
      if (last && last.got === last.total) done(last); else setTimeout(wait, 20);
    };
    wait();`).catch((e) => {
    if (/unknown error|page crash or hang/.test(e.message)) return null;
    throw e;
  });
  if (last) assert.deepEqual(last, { got: packageSize, total: packageSize });

  const end = Date.now() + 60000;
  while (!runsANewProgramFile(oldFile)) {
    assert.ok(Date.now() < end, `the process did not start the new program (${whatRuns()})`);
    await sleep(100);
  }
  assert.equal(sha256(program), sha256(NEXT_BIN));
  assert.deepEqual(readdirSync(folder), ["brask-velmo"]);
  assert.equal(app.proc.exitCode, null);
  process.kill(app.pid, 0);

  driver.stop();
  await attach();
  assert.equal(await runningVersion(), "0.5.0");
  assert.equal(await session.execute(`return localStorage.getItem("e2e.before-restart")`), "kept");
  if (PILL) {
    await session.waitFor(`return document.body.textContent.includes("Updated to Velmo 0.5.0")`, { timeout: 20000 });
    assert.ok(await textShown("Threads open beside the conversation."));
    // Nothing to update to now: the top bar shows no update control, and the search has not moved.
    assert.equal(await session.execute("return !!document.querySelector('.bv-topbar .bv-update-btn, .bv-topbar .bv-update')"), false);
    assert.deepEqual(await searchBox(), searchWithPill);
    await session.screenshot("e2e-update-done.png");
    // The conversation mounts a moment after the window and the toasts make
    // way for its header: a press aimed at the toast before then lands on the
    // header. Press once the conversation is there and the button stays put.
    await session.waitFor(`return !!document.querySelector(".bv-main .bv-composer")`);
    await pressToastButton(session, "Updated to Velmo 0.5.0", "What's new");
    await session.waitFor(
      `return [...document.querySelectorAll(".bv-changelog-entry[data-current]")].some((e) => e.textContent.includes("0.5.0") && e.textContent.includes("Installed"))`,
    );
    await session.screenshot("e2e-updates-pane.png");
  }
});

test("an older release is no update", async () => {
  await control("/release", { version: "0.3.0", notes: "Old." });
  await session.clickButton("Check for updates");
  await session.waitFor(`return document.body.textContent.includes("Velmo is up to date")`);
});
