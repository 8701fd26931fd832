// The page's plug-in commands and desktop notifications in the real program:
// the grant of the window "main", a hidden window, and the page's
// notifications through a notification server of the test's own.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  closeWindow,
  installFakeBrowser,
  startNotificationServer,
  startSignedIn,
  waitUntil,
  windowShown,
} from "./harness.mjs";

let app, server, browser;

before(async () => {
  server = await startNotificationServer(["actions", "body", "body-markup"]);
  browser = installFakeBrowser();
  app = await startSignedIn();
});

after(async () => {
  await app?.stop();
  server?.stop();
});

const refusal = (name) => ({ ok: false, status: 400, body: `Command ${name} not allowed by ACL` });

test("the page runs only the plug-in commands granted to its window", async () => {
  const s = app.session;
  assert.deepEqual(await s.invoke("plugin:window|set_title", { title: "Other" }), refusal("plugin:window|set_title"));
  assert.deepEqual(await s.invoke("plugin:updater|check"), refusal("plugin:updater|check"));
  assert.deepEqual(await s.invoke("plugin:deep-link|register", { scheme: "velmo" }), refusal("plugin:deep-link|register"));
  assert.deepEqual(await s.invoke("plugin:window|show"), { ok: true, status: 200, body: null });
  assert.deepEqual(await s.invoke("plugin:app|version"), { ok: true, status: 200, body: "0.4.1" });
  // The application's own commands are not in the grant's table at all.
  const own = await s.invoke("update_check");
  assert.doesNotMatch(JSON.stringify(own.body), /not allowed by ACL/);

  assert.deepEqual(await s.invoke("plugin:opener|open_url", { url: "file:///etc/passwd" }), {
    ok: false,
    status: 400,
    body: "Not allowed to open url file:///etc/passwd",
  });
  assert.equal((await s.invoke("plugin:opener|open_url", { url: "https://torvane.example/help" })).ok, true);
  assert.equal(await browser.next(), "https://torvane.example/help");

  assert.deepEqual(await s.invoke("notification_status"), { ok: true, status: 200, body: "authorized" });
});

test("a hidden window leaves the page unfocused, and the page can bring it back", async () => {
  const s = app.session;
  await s.waitFor("return document.hasFocus()");
  closeWindow();
  assert.equal(windowShown(), false);
  await s.waitFor("return !document.hasFocus()");
  assert.equal((await s.invoke("plugin:window|show")).ok, true);
  assert.equal((await s.invoke("plugin:window|set_focus")).ok, true);
  await waitUntil(() => windowShown(), { what: "the window to show" });
  await s.waitFor("return document.hasFocus()");
});

test("a page notification reaches the desktop once; choosing it brings the window back and clicks it", async () => {
  const s = app.session;
  const from = server.events.length;
  await s.execute(`
    window.__e2eSeen = [];
    const n = new Notification("Ben Okafor", { body: "Lunch at 12? <b>&</b>" });
    n.onclick = () => window.__e2eSeen.push("click");
    n.onclose = () => window.__e2eSeen.push("close");
    window.__e2eKeep = n;`);
  const shown = await server.next((e) => e.event === "notify", { from });
  assert.equal(shown.appName, "Velmo");
  assert.equal(shown.replacesId, 0);
  assert.equal(shown.appIcon, "com.torvane.velmo");
  assert.equal(shown.summary, "Ben Okafor");
  assert.equal(shown.body, "Lunch at 12? &lt;b&gt;&amp;&lt;/b&gt;");
  assert.deepEqual(shown.actions, ["default", "Open"]);
  assert.deepEqual(shown.hints, { "desktop-entry": "com.torvane.velmo", "suppress-sound": true });
  // The web view shows nothing of its own beside it.
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(server.notifies().length - server.events.slice(0, from).filter((e) => e.event === "notify").length, 1);

  closeWindow();
  await s.waitFor("return !document.hasFocus()");
  server.action(shown.id, { token: "e2e-activation" });
  await waitUntil(() => windowShown(), { what: "the window to come back" });
  await s.waitFor("return window.__e2eSeen.includes('click')");
  server.closed(shown.id, 2);
  await s.waitFor("return window.__e2eSeen.includes('close')");
});

test("the page closing its notification closes it on the desktop", async () => {
  const s = app.session;
  const from = server.events.length;
  await s.execute(`window.__e2eLater = new Notification("Velmo", { body: "Later" });`);
  const shown = await server.next((e) => e.event === "notify", { from });
  await s.execute("window.__e2eLater.close();");
  await server.next((e) => e.event === "close" && e.id === shown.id, { from });
});
