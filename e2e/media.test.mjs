// Message files through the media scheme, from the stand-in with the token.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startSignedIn, waitUntil } from "./harness.mjs";

let run, session, devserver;
const FILE = (id) => `bvfile://localhost/workspaces/ws-harbour/chat/messages/${id}/file`;

before(async () => {
  run = await startSignedIn();
  ({ session, devserver } = run);
});

after(() => run?.stop());

test("a picture in a message loads through the media scheme", async () => {
  const size = await session.executeAsync(`
    const img = new Image();
    img.onload = () => done({ w: img.naturalWidth, h: img.naturalHeight });
    img.onerror = () => done("error");
    img.src = arguments[0];
    img.style.cssText = "position:fixed;top:0;left:0;z-index:99999";
    document.body.appendChild(img);`, [FILE("m-photo")]);
  assert.notEqual(size, "error");
  assert.ok(size.w > 0 && size.h > 0);
  await session.screenshot("e2e-media.png");
});

test("a ranged fetch of a text file answers 206", async () => {
  const answer = await session.executeAsync(`
    fetch(arguments[0], { headers: { range: "bytes=0-9" } })
      .then(async (r) => done({ status: r.status, range: r.headers.get("content-range"),
                                 text: await r.text() }),
            (e) => done({ error: String(e) }));`, [FILE("m-text")]);
  assert.equal(answer.status, 206, JSON.stringify(answer));
  assert.match(answer.range, /^bytes 0-9\/\d+$/);
  assert.equal(answer.text.length, 10);
  const log = await fetch(devserver.base + "/_control/requests?prefix=/api/workspaces").then((r) => r.json());
  const fileRequests = log.data.filter((e) => e.path.endsWith("/m-text/file"));
  assert.ok(fileRequests.length > 0);
  assert.ok(fileRequests.every((e) => e.authUser === "u-ana" && e.headers["user-agent"] === "BraskVelmo-Desktop/0.4.1"));
});

test("a media id the page wrote with a percent-escape is refused, not read as the id it spells", async () => {
  const statuses = await session.executeAsync(`
    Promise.all(arguments[0].map((url) => fetch(url).then((r) => r.status, (e) => String(e))))
      .then(done);`, [[FILE("m%2Dphoto"), FILE("m-phot%6F"), FILE("m-photo")]]);
  assert.deepEqual(statuses, [404, 404, 200]);
});

test("pictures the page lets go of give their places to the next at once", async () => {
  // A service that never answers these: each held request keeps its place
  // until the host lets it go.
  const slow = await devserver.control("/faults", {
    path: "/api/workspaces/ws-harbour/chat/messages/slow-*",
    method: "GET",
    noAnswer: true,
  });
  try {
    // As many as are served at once, all on their way to the service.
    const urls = Array.from({ length: 128 }, (_, i) => FILE(`slow-${i}`));
    await session.execute(
      `window.slowPictures = new AbortController();
       for (const url of arguments[0]) fetch(url, { signal: window.slowPictures.signal }).catch(() => {});`,
      [urls],
    );
    const asked = async () =>
      (await devserver.control("/requests?prefix=/api/workspaces/ws-harbour/chat/messages/slow-")).length;
    await waitUntil(async () => (await asked()) === urls.length, {
      timeout: 60000,
      what: "every slow picture asked for",
    });
    // The page lets go of them all; the next picture (one the web view
    // has not kept) loads while the service still holds every one of them.
    await session.execute(
      `window.slowPictures.abort();
       window.nextPicture = "loading";
       const img = new Image();
       img.onload = () => (window.nextPicture = "loaded");
       img.onerror = () => (window.nextPicture = "failed");
       img.src = arguments[0];`,
      [FILE("m-photo") + "?after-the-slow-ones"],
    );
    await session.waitFor("return window.nextPicture !== 'loading'");
    assert.equal(await session.execute("return window.nextPicture"), "loaded");
  } finally {
    await devserver.control(`/faults/${slow.id}`, undefined, "DELETE");
  }
});
