// The main view stays on the app's own pages in the real web view: a page it
// is sent to by a script, a redirect or an address that does not answer goes
// to the system's browser instead, while a frame of the release host still
// loads; the host's event hub and its events reach the app's pages only.
import assert from "node:assert/strict";
import { once } from "node:events";
import http from "node:http";
import { after, before, test } from "node:test";

import { Driver, freePort, installFakeBrowser, waitUntil } from "./harness.mjs";

// Where the program expects the service, its web site and the release host;
// here a small site of this test's own stands there.
const FOREIGN = "http://localhost:4100";
const EMBED = "/releases/velmo/embed/youtube.html";

let browser, driver, session, foreign, testSite, testOrigin;
const foreignPaths = [];

function serve(port, handler) {
  const server = http.createServer(handler);
  server.listen(port, "127.0.0.1");
  return once(server, "listening").then(() => server);
}

const html = (res, body) => {
  res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
  res.end(`<!doctype html><html><body>${body}</body></html>`);
};

before(async () => {
  browser = installFakeBrowser();
  foreign = await serve(4100, (req, res) => {
    foreignPaths.push(req.url);
    const path = req.url.split("?")[0];
    if (path === "/redirect") {
      res.writeHead(302, { location: `${FOREIGN}/landed` });
      return res.end();
    }
    if (path === EMBED) return html(res, `<script>parent.postMessage("embed-loaded", "*");</script>`);
    if (path.startsWith("/api/") || path.startsWith("/_")) {
      res.writeHead(404, { "content-type": "application/json" });
      return res.end(JSON.stringify({ error: { code: "NOT_FOUND", message: "Not here." } }));
    }
    return html(res, `<h1>Somewhere else</h1>`);
  });
  // The test build's one exception: a site of test pages named at launch.
  // Its page keeps a hub of its own, to see whether the host's events reach it.
  const port = await freePort();
  testOrigin = `http://127.0.0.1:${port}`;
  testSite = await serve(port, (req, res) =>
    html(
      res,
      `<h1>Test site</h1><script>
        window.hostScripts = typeof window.__VELMO_HOST__ !== "undefined" || typeof window.__VELMO_IPC__ !== "undefined";
        window.heard = [];
        window.__VELMO_IPC__ = { emit: (name) => window.heard.push(name), subscribe() {} };
      </script>`,
    ),
  );
  driver = await Driver.start();
  session = await driver.session([`--test-site=${testOrigin}`]);
  await appPageShown();
});

after(async () => {
  await session?.close();
  driver?.stop();
  foreign?.close();
  testSite?.close();
});

const appPageShown = () =>
  session.waitFor("return location.href.startsWith('app://localhost/') && document.readyState === 'complete' && !!document.querySelector('#root > *')");

// The address the main view shows now.
const shownUrl = () => session.call("GET", "/url");

// Sends the main view away from the app by a script, waits until the system's
// browser got the address, and checks the app's page is still there.
async function sentAway(target, opened = target) {
  await session.execute("window.stillHere = true; location.href = arguments[0];", [target]);
  assert.equal(await browser.next(20000), opened);
  // The view never leaves: the same document, on the app's origin.
  assert.match(await shownUrl(), /^app:\/\/localhost\//);
  assert.equal(await session.execute("return window.stillHere === true"), true);
}

test("a script sending the main view to another site opens it in the browser instead", async () => {
  await sentAway(`${FOREIGN}/elsewhere?x=1`);
  assert.ok(foreignPaths.includes("/elsewhere?x=1"));
});

test("a redirect to another site from the app's origin is opened in the browser", async () => {
  await sentAway(`${FOREIGN}/redirect`, `${FOREIGN}/landed`);
});

test("an address that does not answer leaves the app's page in place", async () => {
  const closed = await freePort();
  await sentAway(`http://127.0.0.1:${closed}/nothing`);
});

test("a frame of the release host still loads inside the app's page", async () => {
  const got = await session.executeAsync(
    `const frame = document.createElement("iframe");
     const timer = setTimeout(() => done("no message"), 20000);
     addEventListener("message", (e) => { if (e.data === "embed-loaded") { clearTimeout(timer); frame.remove(); done(e.origin); } });
     frame.src = arguments[0];
     document.body.appendChild(frame);`,
    [`${FOREIGN}${EMBED}?v=abc`],
  );
  assert.equal(got, FOREIGN);
  assert.match(await shownUrl(), /^app:\/\/localhost\//);
});

test("the host's hub and events reach the app's pages only", async () => {
  // A browser sign-in whose answer comes while the test site is shown: its
  // event is given to the app's page only.
  const flow = async () => {
    const started = await session.invoke("auth_browser_start", { email: "ana@velmo.test" });
    assert.equal(started.ok, true, JSON.stringify(started));
    const url = new URL(started.body);
    return `http://127.0.0.1:${url.searchParams.get("port")}/callback?code=c0de&state=${url.searchParams.get("state")}`;
  };
  const callback = await flow();
  await session.call("POST", "/url", { url: `${testOrigin}/page` });
  await session.waitFor("return Array.isArray(window.heard)");
  assert.equal(await session.execute("return window.hostScripts"), false);
  // The flow answers its callback page and emits its event at once; the
  // driver's next step reaches the page well after that.
  const answered = await fetch(callback);
  await answered.text();
  assert.deepEqual(await session.execute("return window.heard"), []);
  assert.match(await shownUrl(), new RegExp(`^${testOrigin}/`));

  // Back on the app's page, the same event arrives.
  await session.call("POST", "/url", { url: "app://localhost/" });
  await appPageShown();
  await session.execute("window.heard = []; window.__VELMO_IPC__.subscribe((name) => window.heard.push(name));");
  const again = await flow();
  await (await fetch(again)).text();
  await waitUntil(async () => (await session.execute("return window.heard")).includes("auth:browser"), {
    what: "the sign-in's event on the app's page",
  });
});
