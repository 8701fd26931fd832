// The page's real bridge in the real web view: commands as fetches to
// ipc://localhost, and what the REST layer makes of the host's failures.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { startSignedIn } from "./harness.mjs";
import { buildBridgeProbe } from "./probe-bundle.mjs";

let app, probe;

before(async () => {
  [probe, app] = await Promise.all([buildBridgeProbe(), startSignedIn()]);
});

after(async () => {
  await app?.stop();
});

/** Runs one probe of web/core/testing/bridgeProbe.ts in the program's page. */
const run = (name, ...args) =>
  app.session.executeAsync(`${probe}\nvelmoProbe.probes[arguments[0]](...arguments[1]).then(done);`, [name, args]);

const UNREACHABLE_HOST = "Could not reach Torvane. Check your connection.";

test("a REST call travels through the host and answers the service's data", async () => {
  const settled = await run("apiCall", "/workspaces");
  assert.equal(settled.ok, true, JSON.stringify(settled));
  assert.ok(Array.isArray(settled.value) && settled.value.length > 0);
});

test("a failure body that is a text stays that text", async () => {
  const settled = await run("invoke", "plugin:automation|fail", { body: JSON.stringify("Files up to 500 MB.") });
  assert.deepEqual(settled, { ok: false, kind: "text", value: "Files up to 500 MB." });
  const read = await run("hostFailure", "plugin:automation|fail", { body: JSON.stringify("Files up to 500 MB.") });
  assert.deepEqual(read.failure, { name: "ApiError", status: 0, message: "Files up to 500 MB." });
});

test("an empty failure body is no text, and the REST layer says its fixed sentence", async () => {
  const settled = await run("invoke", "plugin:automation|fail", { body: "" });
  assert.deepEqual(settled, { ok: false, kind: "null", value: null });
  const read = await run("hostFailure", "plugin:automation|fail", { body: "" });
  assert.deepEqual(read.failure, { name: "ApiError", status: 0, message: "Could not reach Torvane." });
});

test("a JSON failure body that is not a text stays what it is, never its JSON text", async () => {
  const settled = await run("invoke", "plugin:automation|fail", { body: '{"message":"odd","error":"X"}' });
  assert.deepEqual(settled, { ok: false, kind: "object", value: { message: "odd", error: "X" } });
  const read = await run("hostFailure", "plugin:automation|fail", { body: '{"message":"odd","error":"X"}' });
  assert.deepEqual(read.failure, { name: "ApiError", status: 0, message: "Could not reach Torvane." });
});

test("with the stand-in stopped, REST calls and picture uploads fail with status 0 and the host's text", async () => {
  app.devserver.stop();
  await new Promise((resolve) => app.devserver.proc.once("exit", resolve));
  for (const name of ["apiCall", "formUpload"]) {
    const settled = await run(name, name === "apiCall" ? "/workspaces" : "/me/avatar");
    assert.deepEqual(
      settled,
      { ok: false, kind: "error", failure: { name: "ApiError", status: 0, message: UNREACHABLE_HOST } },
      name,
    );
  }
});
