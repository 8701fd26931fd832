// End-to-end harness: the real program under WebKitWebDriver, driven over
// the WebDriver protocol, with the service stand-in when a test needs it.
// Runs inside host/tests/support/with-session.sh (display, bus, keyring).

import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import {
  closeSync,
  existsSync,
  mkdirSync,
  openSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  writeFileSync,
} from "node:fs";
import net from "node:net";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const BIN = process.env.VELMO_BIN;
export const DEVSERVER = process.env.VELMO_DEVSERVER;
export const OUT_DIR = process.env.VELMO_E2E_OUT ?? ".";
// The stand-in's certificate: the program trusts it for transfers (its
// presigned storage) when driven by automation.
const STAND_IN_CERT = fileURLToPath(new URL("../devserver/testdata/tls/cert.pem", import.meta.url));

// What every end-to-end run of the program is started with.
const programArgs = () => ["--automation", `--automation-ca=${STAND_IN_CERT}`];

export async function freePort() {
  const server = net.createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  await once(server, "close");
  return port;
}

async function waitForPort(port, ms = 10000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const ok = await new Promise((resolve) => {
      const s = net.connect(port, "127.0.0.1");
      s.once("connect", () => (s.destroy(), resolve(true)));
      s.once("error", () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`nothing listens on ${port}`);
}

export class Driver {
  // `env` adds to the environment of the driver and so of the program it starts.
  static async start({ env = {} } = {}) {
    const port = await freePort();
    // What the driver and the programs it starts write to standard error
    // goes to a file in the session's home: a session that never comes says
    // its end (see `session`).
    const log = path.join(process.env.HOME, `webdriver-${port}.log`);
    const stderr = openSync(log, "a");
    const proc = spawn("WebKitWebDriver", [`--port=${port}`], {
      stdio: ["ignore", "ignore", stderr],
      env: { ...process.env, ...env },
    });
    closeSync(stderr);
    await waitForPort(port);
    return new Driver(port, proc, log);
  }
  // A driver for a program that runs already (see `startInspectable`): it
  // neither starts nor ends the program.
  static async attach(inspectorPort) {
    await waitForPort(inspectorPort, 30000);
    const port = await freePort();
    const proc = spawn("WebKitWebDriver", [`--port=${port}`, `--target=127.0.0.1:${inspectorPort}`], {
      stdio: "ignore",
    });
    await waitForPort(port);
    const driver = new Driver(port, proc);
    driver.attached = true;
    return driver;
  }
  // `log`: the file the driver's standard error goes to, when it has one.
  constructor(port, proc, log = null) {
    this.base = `http://127.0.0.1:${port}`;
    this.proc = proc;
    this.log = log;
    this.attached = false;
  }
  async call(method, p, body, signal) {
    const r = await fetch(this.base + p, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal,
    });
    const json = await r.json();
    if (json.value && json.value.error) {
      const e = new Error(`${json.value.error}: ${json.value.message}`);
      e.webdriver = json.value;
      throw e;
    }
    return json.value;
  }
  async session(args = []) {
    const browser = { browserName: "brask-velmo" };
    if (!this.attached)
      browser["webkitgtk:browserOptions"] = { binary: BIN, args: [...programArgs(), ...args] };
    // A script may wait for frames of a page that paints tens of thousands
    // of elements: two minutes, not the default thirty seconds.
    browser.timeouts = { script: 120000 };
    // The program shows its window within seconds even on a busy machine.
    // A new session that has not come in two minutes will not come: it
    // ends with what the session's processes are doing, not at the test's
    // time limit with nothing said.
    let value;
    try {
      value = await this.call("POST", "/session", { capabilities: { alwaysMatch: browser } }, AbortSignal.timeout(120000));
    } catch (e) {
      if (e.name !== "TimeoutError") throw e;
      const said = this.log ? readFileSync(this.log, "utf8").trimEnd().split("\n").slice(-30).join("\n") : "";
      throw new Error(
        `no WebDriver session after 120 s; the session's processes:\n${processReport()}\nthe driver's and the program's last words:\n${said}`,
      );
    }
    return new Session(this, value.sessionId);
  }
  stop() {
    this.proc.kill();
  }
}

// The program and the web engine's processes of this session: each thread's
// state and what it waits in, and the ports listening on its loopback.
function processReport() {
  const read = (file) => {
    try {
      return readFileSync(file, "utf8");
    } catch {
      return "";
    }
  };
  const netns = (pid) => {
    try {
      return readlinkSync(`/proc/${pid}/ns/net`);
    } catch {
      return "";
    }
  };
  // Other sessions run beside this one: its processes share its network namespace.
  const session = netns("self");
  const lines = [];
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    const args = read(`/proc/${pid}/cmdline`).split("\0").join(" ").trim();
    if (!/brask-velmo|WebKit/.test(args) || netns(pid) !== session) continue;
    lines.push(`${pid} ${args}`);
    let threads = [];
    try {
      threads = readdirSync(`/proc/${pid}/task`);
    } catch {
      // It ended meanwhile.
    }
    for (const tid of threads) {
      const stat = read(`/proc/${pid}/task/${tid}/stat`);
      const state = stat.slice(stat.lastIndexOf(")") + 2).split(" ")[0];
      lines.push(`  ${tid} ${read(`/proc/${pid}/task/${tid}/comm`).trim()} ${state} ${read(`/proc/${pid}/task/${tid}/wchan`)}`);
    }
  }
  const listening = read("/proc/net/tcp").split("\n").filter((l) => l.split(/\s+/)[4] === "0A");
  lines.push(`listening: ${listening.map((l) => parseInt(l.split(/\s+/)[2].split(":")[1], 16)).join(", ")}`);
  return lines.join("\n");
}

// Runs secret-tool against the session's keyring; a keyring that does not
// answer in half a minute fails the step rather than the whole file's time.
export function secretTool(args, input) {
  return execFileSync("secret-tool", args, { input, encoding: "utf8", timeout: 30000 });
}

// W3C WebDriver key values.
export const KEYS = {
  Control: "\uE009",
  Alt: "\uE00A",
  Shift: "\uE008",
  Meta: "\uE03D",
  Enter: "\uE007",
  Escape: "\uE00C",
  Tab: "\uE004",
  ArrowUp: "\uE013",
  ArrowDown: "\uE015",
  ArrowLeft: "\uE012",
  ArrowRight: "\uE014",
  Backspace: "\uE003",
  Delete: "\uE017",
};

// The tray's tooltip title as a notifier host reads it: the ToolTip property
// of the program's StatusNotifierItem on the session bus; null without one.
export function trayTooltip() {
  const gdbus = (...args) => execFileSync("gdbus", ["call", "--session", ...args], { encoding: "utf8", timeout: 5000, maxBuffer: 256 * 1024 * 1024 });
  try {
    const names = gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames");
    // The newest program still running: an earlier window may linger hidden.
    const items = [...names.matchAll(/org\.kde\.StatusNotifierItem-(\d+)-\d+/g)]
      .filter((m) => existsSync(`/proc/${m[1]}`))
      .sort((a, b) => Number(b[1]) - Number(a[1]));
    if (!items.length) return null;
    const tip = gdbus(
      "--dest", items[0][0], "--object-path", "/StatusNotifierItem",
      "--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip",
    );
    // (<('', @a(iiay) [], 'Title', '')>,): the title is the last text but one.
    const texts = [...tip.matchAll(/'((?:[^'\\]|\\.)*)'/g)].map((m) => m[1]);
    return texts.length >= 2 ? texts[texts.length - 2] : null;
  } catch {
    return null;
  }
}

// Asks `read` every 200 ms until it answers `want` or `timeout` passes; gives the last answer.
export async function eventually(read, want, timeout = 20000) {
  let last;
  for (const end = Date.now() + timeout; Date.now() < end; await new Promise((r) => setTimeout(r, 200))) {
    last = await read();
    if (last === want) return last;
  }
  return last;
}

// A pointer move onto an element's centre.
/**
 * Runs `step` again, after `pauseMs`, while it fails with a WebDriver error
 * that `errors` matches, for up to `timeout` ms; any other error, or the
 * last one, is thrown.
 */
export async function retryOn(errors, step, timeout = 20000, pauseMs = 250) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await step();
    } catch (e) {
      if (!errors.test(e.message) || Date.now() > end) throw e;
      await new Promise((r) => setTimeout(r, pauseMs));
    }
  }
}

/** An element moving into place, covered, not come yet or just replaced by a render. */
export const NOT_READY = /click intercepted|not interactable|no such element|stale element/;

/** Anything of a dialog on the page: its content or its dimmed overlay. */
export const ANY_DIALOG = "[role=dialog], [role=alertdialog], .bv-ui-overlay";

const moveOnto = (element) => ({ type: "pointerMove", duration: 0, origin: { "element-6066-11e4-a52e-4f735466cecf": element }, x: 0, y: 0 });

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }
  call(method, p, body) {
    return this.driver.call(method, `/session/${this.id}${p}`, body);
  }
  url() {
    return this.call("GET", "/url");
  }
  // Answers once the new document has loaded: the old one stays "complete"
  // until the reload commits, so its ready state says nothing.
  reload() {
    return this.call("POST", "/refresh", {});
  }
  execute(script, args = []) {
    return this.call("POST", "/execute/sync", { script, args });
  }
  // `script` ends by calling `done(value)`.
  executeAsync(script, args = []) {
    return this.call("POST", "/execute/async", {
      script: `const done = arguments[arguments.length - 1]; ${script}`,
      args,
    });
  }
  invoke(cmd, args = {}) {
    return this.executeAsync(
      `fetch("ipc://localhost/" + encodeURIComponent(arguments[0]), { method: "POST",
         headers: { "Content-Type": "application/json" }, body: JSON.stringify(arguments[1]) })
       .then(async (r) => done({ ok: r.ok, status: r.status, body: JSON.parse(await r.text() || "null") }),
             (e) => done({ ok: false, status: 0, body: String(e) }));`,
      [cmd, args],
    );
  }
  // Generous by default: on a loaded machine a cold web view takes a while.
  async waitFor(predicateScript, { timeout = 30000, args = [] } = {}) {
    const end = Date.now() + timeout;
    let last;
    while (Date.now() < end) {
      try {
        last = await this.execute(predicateScript, args);
      } catch (e) {
        // The web view loses a script's answer now and then while its page
        // is starved of time; the next look asks again.
        if (!/Could not parse script result/.test(e.message)) throw e;
        last = undefined;
      }
      if (last) return last;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`timed out waiting for: ${predicateScript} (last: ${JSON.stringify(last)})`);
  }
  // Waits for a dialog to be open and done with its opening animation, so
  // that its buttons take clicks. A page starved of frames on a busy machine
  // can take far longer than the animation's own length.
  waitForDialog(role = "alertdialog", timeout = 60000) {
    return this.waitFor(
      `const d = document.querySelector("[role=${role}]");
       return !!d && d.getAnimations({ subtree: true }).every((a) => a.playState !== "running");`,
      { timeout },
    );
  }
  // Presses what opens a dialog (`press` finds its own element) and waits
  // for the dialog to settle. A press that went astray on a starved page
  // (the list moved under it, or a closing overlay took it) opened nothing:
  // with nothing of a dialog on the page a moment later, it presses again.
  async openDialogWith(press, role = "dialog") {
    const shown = `return !!document.querySelector(${JSON.stringify(ANY_DIALOG)})`;
    for (let i = 0; ; i++) {
      try {
        await press();
      } catch (e) {
        // A late dialog of the last press now covers the trigger.
        if (i === 0 || !(await this.execute(shown))) throw e;
      }
      const opened = await this.waitFor(shown, { timeout: 15000 }).then(
        () => true,
        () => false,
      );
      if (opened || i === 2) break;
    }
    await this.waitForDialog(role);
  }
  async find(css) {
    const value = await this.call("POST", "/element", { using: "css selector", value: css });
    return Object.values(value)[0];
  }
  async findXPath(xpath) {
    const value = await this.call("POST", "/element", { using: "xpath", value: xpath });
    return Object.values(value)[0];
  }
  // Clicks like a person would: when something (a toast) covers the
  // button, it is still moving into place, has not come yet, or a render
  // has just replaced it, waits and tries again.
  // `within` is an XPath to look inside, such as a dialog.
  clickButton(name, timeout = 20000, within = "") {
    return retryOn(
      NOT_READY,
      async () => this.click(await this.findXPath(`${within}//button[normalize-space()=${JSON.stringify(name)}]`)),
      timeout,
    );
  }
  click(element) {
    return this.call("POST", `/element/${element}/click`, {});
  }
  // Runs `action` (which finds its own elements) again while what it found
  // was replaced by a render between finding and acting on it.
  again(action, timeout = 20000) {
    return retryOn(/no such element|stale element/, action, timeout, 200);
  }
  // Runs one chain of pointer actions.
  pointer(actions) {
    return this.call("POST", "/actions", {
      actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }],
    });
  }
  // Moves the pointer onto an element's centre, as a hover does.
  async hover(element) {
    await this.pointer([moveOnto(element)]);
  }
  // Moves the pointer onto `over`, then onto `element` and clicks it, in one
  // chain: for controls that show only while their parent is hovered.
  async clickHovered(over, element) {
    await this.pointer([moveOnto(over), moveOnto(element), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]);
    await this.call("DELETE", "/actions");
  }
  // A key chord through W3C actions, as a keyboard sends it: every key goes
  // down in order, then up in reverse. Names are those of KEYS or one character.
  async chord(...names) {
    const keys = names.map((n) => KEYS[n] ?? n);
    const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...keys.reverse().map((value) => ({ type: "keyUp", value }))];
    await this.call("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    await this.call("DELETE", "/actions");
  }
  // Presses the pointer on an element's centre, moves it by (dx, dy) in a few
  // steps and releases it.
  async drag(element, dx, dy = 0) {
    const steps = [1, 2, 3, 4].map((i) => ({
      type: "pointerMove",
      duration: 50,
      origin: "pointer",
      x: Math.round(dx / 4),
      y: Math.round(dy / 4),
      i,
    }));
    await this.pointer([
      moveOnto(element),
      { type: "pointerDown", button: 0 },
      ...steps.map(({ i: _i, ...step }) => step),
      { type: "pointerUp", button: 0 },
    ]);
    await this.call("DELETE", "/actions");
  }
  async fill(element, text) {
    await this.call("POST", `/element/${element}/clear`, {});
    return this.type(element, text);
  }
  type(element, text) {
    return this.call("POST", `/element/${element}/value`, { text });
  }
  // Element screenshots come back black here: take the whole window.
  async screenshot(name) {
    // Let the page paint what the test just changed. A page that draws no
    // frame at all says so, with what it believes of its window, rather
    // than leaving the driver to time out.
    const stalled = await this.executeAsync(
      `const late = setTimeout(() => done({ visibility: document.visibilityState, focus: document.hasFocus() }), 15000);
       requestAnimationFrame(() => requestAnimationFrame(() => { clearTimeout(late); setTimeout(() => done(null), 300); }));`,
    );
    if (stalled) throw new Error(`the page drew no frame for ${name} in 15 s: ${JSON.stringify(stalled)}`);
    const b64 = await this.call("GET", "/screenshot");
    mkdirSync(OUT_DIR, { recursive: true });
    const file = path.join(OUT_DIR, name);
    writeFileSync(file, Buffer.from(b64, "base64"));
    return file;
  }
  async close() {
    try {
      await this.call("DELETE", "");
    } catch {
      // The window hides instead of closing; the driver ends the process anyway.
    }
  }
}

// Starts the program itself, open to WebDriver on an inspector port of its
// own, so that a driver can attach to it (and again after it restarted in
// place) without owning it.
export async function startInspectable(program, args = []) {
  const inspectorPort = await freePort();
  const proc = spawn(program, [...programArgs(), ...args], {
    env: { ...process.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` },
    stdio: "ignore",
  });
  return { proc, pid: proc.pid, inspectorPort };
}

// The service stand-in on the port the program is built against.
export async function startDevserver(extra = []) {
  const proc = spawn(DEVSERVER, ["--port", "4100", ...extra], { stdio: ["ignore", "pipe", "inherit"] });
  let out = "";
  proc.stdout.setEncoding("utf8");
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the stand-in did not start")), 10000);
    proc.stdout.on("data", (chunk) => {
      out += chunk;
      if (out.includes("listening on")) {
        clearTimeout(timer);
        resolve();
      }
    });
    proc.once("exit", (code) => reject(new Error(`the stand-in exited with ${code}`)));
  });
  const base = "http://127.0.0.1:4100";
  return {
    proc,
    base,
    /** Calls the stand-in's control interface; answers the envelope's data. */
    async control(p, body, method = body === undefined ? "GET" : "POST") {
      const r = await fetch(base + "/_control" + p, {
        method,
        headers: { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const json = await r.json();
      if (!r.ok) throw new Error(`${method} /_control${p}: ${r.status} ${JSON.stringify(json)}`);
      return json.data;
    },
    stop() {
      proc.kill();
    },
  };
}

// A stand-in for the system browser: GIO opens web links (and any other
// schemes named, such as mailto and tel) with a desktop entry of ours that
// writes each URL to a file the test reads.
export function installFakeBrowser(schemes = ["http", "https"]) {
  const data = process.env.XDG_DATA_HOME;
  const config = process.env.XDG_CONFIG_HOME;
  const urls = path.join(data, "opened-urls.txt");
  const script = path.join(data, "fake-browser.sh");
  mkdirSync(path.join(data, "applications"), { recursive: true });
  mkdirSync(config, { recursive: true });
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> "${urls}"\n`, { mode: 0o755 });
  writeFileSync(
    path.join(data, "applications", "e2e-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=E2E Browser\nExec=${script} %u\nMimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join("")}\n`,
  );
  writeFileSync(
    path.join(config, "mimeapps.list"),
    `[Default Applications]\n${schemes.map((s) => `x-scheme-handler/${s}=e2e-browser.desktop\n`).join("")}`,
  );
  writeFileSync(urls, "");
  return {
    async next(timeout = 15000) {
      const { readFileSync } = await import("node:fs");
      const end = Date.now() + timeout;
      while (Date.now() < end) {
        const lines = readFileSync(urls, "utf8").split("\n").filter(Boolean);
        if (lines.length) {
          writeFileSync(urls, lines.slice(1).map((l) => l + "\n").join(""));
          return lines[0];
        }
        await new Promise((r) => setTimeout(r, 100));
      }
      throw new Error("no URL was opened in the browser");
    },
  };
}

// Follows a sign-in page the way a browser would, up to the loopback callback.
export async function followSignIn(url) {
  let next = url;
  for (let hop = 0; hop < 5; hop++) {
    const r = await fetch(next, { redirect: "manual" });
    const location = r.headers.get("location");
    if (!location) return { status: r.status, body: await r.text() };
    next = new URL(location, next).href;
  }
  throw new Error("too many redirects");
}

// Signs a seeded user in at the stand-in and stores the token where the
// program keeps it, as a finished browser sign-in would.
export async function storeSignedInToken(devserver, email) {
  const signIn = await fetch(devserver.base + "/_control/sign-in", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email }),
  }).then((r) => r.json());
  secretTool(["store", "--label=Brask Velmo", "service", "BraskVelmo/auth_token"], signIn.data.token);
  return signIn.data.token;
}

// The program with no token, against a seeded stand-in whose sign-in page
// signs `email` in at once, with the test's own browser to follow it.
export async function startSignedOut(email = "ana@velmo.test") {
  const browser = installFakeBrowser();
  const devserver = await startDevserver(["--seed", "--auto-sign-in", email]);
  const driver = await Driver.start();
  const session = await driver.session();
  return { browser, devserver, driver, session };
}

// The program signed in as a seeded user against a seeded stand-in, with its
// page loaded. `stop()` ends all three.
export async function startSignedIn(email = "ana@velmo.test") {
  const devserver = await startDevserver(["--seed"]);
  const token = await storeSignedInToken(devserver, email);
  const driver = await Driver.start();
  const session = await driver.session();
  await session.waitFor("return document.readyState === 'complete'");
  return {
    devserver,
    driver,
    session,
    token,
    async stop() {
      await session.close();
      driver.stop();
      devserver.stop();
    },
  };
}

export const DESKTOP_TOOL = process.env.VELMO_TEST_DESKTOP;

// A notification server of the test's own on the session's bus: records each
// Notify and CloseNotification, and sends the signals a desktop would.
export async function startNotificationServer(capabilities = ["actions", "body", "body-markup"]) {
  const proc = spawn(DESKTOP_TOOL, ["notifications", ...capabilities], { stdio: ["pipe", "pipe", "inherit"] });
  const events = [];
  let buffer = "";
  proc.stdout.setEncoding("utf8");
  proc.stdout.on("data", (chunk) => {
    buffer += chunk;
    let newline;
    while ((newline = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, newline);
      buffer = buffer.slice(newline + 1);
      if (!line) continue;
      events.push(JSON.parse(line));
    }
  });
  const server = {
    events,
    notifies: () => events.filter((e) => e.event === "notify"),
    closes: () => events.filter((e) => e.event === "close").map((e) => e.id),
    // The first event after `from` (an index into events) that `match` accepts.
    async next(match, { from = 0, timeout = 45000 } = {}) {
      const end = Date.now() + timeout;
      for (;;) {
        const found = events.slice(from).find(match);
        if (found) return found;
        if (Date.now() > end) throw new Error(`no such notification event (saw ${JSON.stringify(events)})`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    action(id, { key = "default", token } = {}) {
      proc.stdin.write(JSON.stringify(token === undefined ? { action: id, key } : { action: id, key, token }) + "\n");
    },
    closed(id, reason = 2) {
      proc.stdin.write(JSON.stringify({ closed: id, reason }) + "\n");
    },
    // Ends the server; answers once it has gone (and with it its name on the bus).
    stop() {
      const gone = proc.exitCode !== null || proc.signalCode !== null ? Promise.resolve() : new Promise((r) => proc.once("exit", r));
      proc.stdin.end();
      proc.kill();
      return gone;
    },
  };
  await server.next((e) => e.event === "ready");
  return server;
}

// The window manager's close button on the program's window.
export function closeWindow(title = "Velmo") {
  execFileSync(DESKTOP_TOOL, ["close-window", title]);
}

export function windowShown(title = "Velmo") {
  return JSON.parse(execFileSync(DESKTOP_TOOL, ["window-shown", title], { encoding: "utf8" }));
}

// Runs `step` up to `times` times, as a person tries again: after a failed
// try, `recover` runs first (a toast closed, say). The last failure is thrown.
export async function attempts(step, { times = 3, recover = async () => {} } = {}) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await step();
    } catch (e) {
      if (attempt >= times) throw e;
      await recover();
    }
  }
}

export async function waitUntil(check, { timeout = 15000, what = "a condition" } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
