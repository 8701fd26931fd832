import assert from "node:assert/strict";
import http from "node:http";
import { after, before, test } from "node:test";

import { Driver } from "./harness.mjs";

let driver, session, server;

before(async () => {
  // A foreign origin on the release host's address, which the policy lets
  // the page frame but never lets it load scripts from.
  server = http.createServer((req, res) => {
    if (req.url === "/x.js") {
      res.writeHead(200, { "Content-Type": "text/javascript" });
      res.end("window.__foreignRan = true;");
    } else {
      res.writeHead(200, { "Content-Type": "text/html" });
      res.end(`<!doctype html><script>
        fetch("ipc://localhost/app_environment", { method: "POST",
          headers: { "Content-Type": "application/json" }, body: "{}" })
          .then((r) => r.text().then((t) => parent.postMessage({ status: r.status, body: t }, "*")),
                (e) => parent.postMessage({ status: 0, body: String(e) }, "*"));
      </script>`);
    }
  });
  server.listen(4100, "127.0.0.1");
  driver = await Driver.start();
  session = await driver.session();
});

after(async () => {
  await session?.close();
  driver?.stop();
  server?.close();
});

test("the page loads from the app origin", async () => {
  assert.equal(await session.url(), "app://localhost/index.html");
  await session.waitFor("return document.readyState === 'complete' && !!document.querySelector('#root')?.childElementCount");
  assert.equal(await session.execute("return document.title"), "Velmo");
  await session.screenshot("e2e-foundation.png");
});

test("every HTML answer carries the production policy", async () => {
  const csp = await session.executeAsync(
    "fetch('/some/route').then((r) => done(r.headers.get('content-security-policy')));",
  );
  // The host's scripts are user scripts, outside the policy: no inline script is allowed.
  assert.match(csp, /script-src 'self' 'wasm-unsafe-eval'(;|$)/);
  assert.match(csp, /default-src 'self'/);
  assert.match(csp, /object-src 'none'/);
});

test("a command round-trips from the page", async () => {
  const answer = await session.invoke("app_environment");
  assert.deepEqual(answer, {
    ok: true,
    status: 200,
    body: { name: "dev", wsBase: "ws://localhost:4100", siteOrigin: "http://localhost:4100" },
  });
  const missing = await session.invoke("no_such_command");
  assert.deepEqual(missing.body, "Command no_such_command not found");
  const garbled = await session.executeAsync(
    "fetch('ipc://localhost/%FF', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })" +
      ".then((r) => r.text().then((t) => done({ status: r.status, body: t })), (e) => done({ error: String(e) }));",
  );
  assert.equal(garbled.status, 400, JSON.stringify(garbled));
  assert.match(garbled.body, /not found/);
  const bad = await session.invoke("set_unread", { count: -1 });
  assert.equal(bad.body, "invalid args `count` for command `set_unread`: invalid value: integer `-1`, expected u32");
});

test("an event from the host reaches the page", async () => {
  const got = await session.executeAsync(`
    window.__VELMO_IPC__.subscribe((name, payload) => {
      if (name === "e2e:ping") done({ name, payload });
    });
    fetch("ipc://localhost/" + encodeURIComponent("plugin:automation|emit"), { method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ event: "e2e:ping", payload: { n: 1 } }) });`);
  assert.deepEqual(got, { name: "e2e:ping", payload: { n: 1 } });
});

test("a script from a foreign origin is refused", async () => {
  const result = await session.executeAsync(`
    const s = document.createElement("script");
    s.src = "http://localhost:4100/x.js";
    s.onload = () => done("loaded:" + !!window.__foreignRan);
    s.onerror = () => done("refused:" + !!window.__foreignRan);
    document.head.appendChild(s);`);
  assert.equal(result, "refused:false");
});

test("a frame of another origin cannot call commands", async () => {
  const result = await session.executeAsync(`
    window.addEventListener("message", (e) => done(e.data), { once: true });
    const f = document.createElement("iframe");
    f.src = "http://localhost:4100/frame.html";
    document.body.appendChild(f);`);
  assert.notEqual(result.status, 200);
  assert.doesNotMatch(result.body, /wsBase/);
});
