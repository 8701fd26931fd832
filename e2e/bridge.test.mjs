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

test("a failure body stays what it is, and the REST layer reads only a text as its message", async () => {
  const cases = [
    ["a text", JSON.stringify("Files up to 500 MB."), { kind: "text", value: "Files up to 500 MB." }, "Files up to 500 MB."],
    ["empty", "", { kind: "null", value: null }, "Could not reach Torvane."],
    // Never its JSON text either.
    [
      "JSON that is not a text",
      '{"message":"odd","error":"X"}',
      { kind: "object", value: { message: "odd", error: "X" } },
      "Could not reach Torvane.",
    ],
  ];
  for (const [what, body, settled, message] of cases) {
    assert.deepEqual(await run("invoke", "plugin:automation|fail", { body }), { ok: false, ...settled }, what);
    const read = await run("hostFailure", "plugin:automation|fail", { body });
    assert.deepEqual(read.failure, { name: "ApiError", status: 0, message }, what);
  }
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
