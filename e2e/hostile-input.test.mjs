// Hostile input through the page's own transport and the stand-in's faults:
// the host refuses it and keeps answering.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { secretTool, startSignedIn } from "./harness.mjs";

let run, session, devserver;
const CHAT = "/workspaces/ws-harbour/chat";
const nested = (depth) => "[".repeat(depth) + "]".repeat(depth);

before(async () => {
  run = await startSignedIn();
  ({ session, devserver } = run);
});

after(() => run?.stop());

/** Posts a raw JSON text to a command, as a page could. */
const postRaw = (cmd, text) =>
  session.executeAsync(
    `fetch("ipc://localhost/" + arguments[0], { method: "POST",
       headers: { "Content-Type": "application/json" }, body: arguments[1] })
     .then(async (r) => done({ status: r.status, body: JSON.parse((await r.text()) || "null") }),
           (e) => done({ status: 0, body: String(e) }));`,
    [cmd, text],
  );

const stillAnswers = async () => {
  const version = await session.invoke("plugin:app|version");
  assert.equal(version.ok, true, JSON.stringify(version));
};

test("arguments nested 75,000 deep are refused and the host lives on", async () => {
  const deep = await postRaw("api_request", `{"method":"POST","path":"/x","body":${nested(75000)}}`);
  assert.deepEqual(deep, {
    status: 400,
    body: "invalid args for command `api_request`: nested more than 512 levels deep",
  });
  await stillAnswers();
});

test("a request body past 64 MiB is refused unread and the host lives on", async () => {
  const sizes = [64 * 1024 * 1024 + 1, 4 * 1024 * 1024];
  const statuses = await session.executeAsync(
    `Promise.all(arguments[0].map((size) => fetch("ipc://localhost/upload_chunk", { method: "POST",
       headers: { "Content-Type": "application/octet-stream", "x-upload-id": "none" }, body: new Uint8Array(size) })
       .then((r) => r.status, (e) => String(e)))).then(done);`,
    [sizes],
  );
  // The smaller body arrives whole and reaches the command.
  assert.deepEqual(statuses, [413, 400]);
  await stillAnswers();
});

// The web view hands the host a request only once all of its body has
// crossed over, so arguments past their limit are refused in the page, as
// the host refuses them, before they leave it (a refused answer carries no
// address of the host's); those within it still go.
test("arguments past their limit are refused before they leave the page", async () => {
  const answers = await session.executeAsync(
    `const send = (pad) => fetch("ipc://localhost/set_unread", { method: "POST",
       headers: { "Content-Type": "application/json" }, body: '{"count":1,"pad":"' + pad + '"}' })
       .then(async (r) => ({ status: r.status, body: JSON.parse(await r.text()), sent: r.url !== "" }),
             (e) => ({ status: 0, body: String(e) }));
     const MiB = 1024 * 1024;
     Promise.all([send("x".repeat(MiB)), send("x".repeat(MiB - 32)), send("\u00e9".repeat(MiB / 2)),
       send("\u00e9".repeat(MiB / 2 - 16)), send("x".repeat(60 * MiB))]).then(done);`,
  );
  const refused = { status: 413, body: "The request is too large.", sent: false };
  const answered = { status: 200, body: null, sent: true };
  assert.deepEqual(answers, [refused, answered, refused, answered, refused]);
  await stillAnswers();
});

test("the automation seam answers bad arguments as failures", async () => {
  for (const args of [{ event: 5 }, [1, 2], { payload: 1 }]) {
    const r = await session.invoke("plugin:automation|emit", args);
    assert.equal(r.status, 400, JSON.stringify(args));
  }
  await stillAnswers();
});

test("a session answer nested 100,000 deep is unreadable, not fatal, on every reload", async () => {
  const deepUser = `{"user":${"{\"a\":".repeat(100000)}1${"}".repeat(100000)}}`;
  await devserver.control("/faults", { path: "/api/auth/get-session", status: 200, body: deepUser });
  await session.reload();
  const checked = await session.invoke("auth_session");
  assert.deepEqual(checked, { ok: false, status: 400, body: "The session check did not answer in JSON." });
  await devserver.control("/faults", undefined, "DELETE");
  const again = await session.invoke("auth_session");
  assert.equal(again.ok, true, JSON.stringify(again));
  assert.equal(again.body.id, "u-ana");
});

test("escaped dot segments never leave the host; a query's escaped dots do", async () => {
  await devserver.control("/requests", undefined, "DELETE");
  for (const path of ["/%2e%2e/me", "/a/%2E%2E/me", "/a/.%2e/me", "/a/%252e%252e/me"]) {
    const r = await session.invoke("api_request", { method: "GET", path, body: null });
    assert.deepEqual(r, { ok: false, status: 400, body: "Not a Torvane API path." }, path);
  }
  const search = await session.invoke("api_request", {
    method: "GET",
    path: `${CHAT}/search?q=wait%2E%2E%2E`,
    body: null,
  });
  assert.equal(search.ok, true, JSON.stringify(search));
  // The page's own calls may be in the log too; none of them is a dot segment.
  const sent = (await devserver.control("/requests")).map((e) => e.target);
  assert.ok(sent.includes(`/api${CHAT}/search?q=wait%2E%2E%2E`), JSON.stringify(sent));
  assert.deepEqual(sent.filter((t) => /%2e|%252e|\.\./i.test(t.split("?")[0])), []);
});

test("a reload lets go of the old page's uploads", async () => {
  const opened = await session.invoke("upload_open", {
    uploadId: "old-page",
    url: null,
    apiPath: `${CHAT}/uploads/nothing`,
    contentType: "application/pdf",
    total: 10,
  });
  assert.equal(opened.ok, true, JSON.stringify(opened));
  await session.reload();
  const chunk = await session.executeAsync(
    `fetch("ipc://localhost/upload_chunk", { method: "POST",
       headers: { "Content-Type": "application/octet-stream", "x-upload-id": "old-page" }, body: "abc" })
     .then(async (r) => done({ status: r.status, body: JSON.parse((await r.text()) || "null") }));`,
  );
  assert.deepEqual(chunk, { status: 400, body: "cancelled" });
});

test("a stored token with a line break is never sent", async () => {
  secretTool(["store", "--label=Brask Velmo", "service", "BraskVelmo/auth_token"], "tok\r\nX-Extra: 1");
  await devserver.control("/requests", undefined, "DELETE");
  const r = await session.invoke("api_request", { method: "GET", path: "/workspaces", body: null });
  assert.equal(r.ok, true, JSON.stringify(r));
  assert.equal(r.body.status, 401);
  for (const entry of await devserver.control("/requests")) {
    assert.equal(entry.headers.authorization, undefined, JSON.stringify(entry));
    assert.equal(entry.headers["x-extra"], undefined, JSON.stringify(entry));
  }
});
