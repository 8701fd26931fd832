// The page streams a file to the stand-in in 4 MiB slices through the host's
// upload commands; the stand-in must hold the very same bytes.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { after, before, test } from "node:test";

import { startSignedIn } from "./harness.mjs";

let run, session, devserver, token;
const CHAT = "/workspaces/ws-harbour/chat";

before(async () => {
  run = await startSignedIn();
  ({ session, devserver, token } = run);
});

after(() => run?.stop());

test("a file sent in 4 MiB slices arrives byte for byte", async () => {
  const size = 10 * 1024 * 1024 + 12345;
  const result = await session.executeAsync(
    `
    const [size, chat] = arguments;
    const call = async (cmd, args) => {
      const r = await fetch("ipc://localhost/" + encodeURIComponent(cmd), { method: "POST",
        headers: { "Content-Type": "application/json" }, body: JSON.stringify(args) });
      const body = JSON.parse((await r.text()) || "null");
      if (!r.ok) throw new Error(cmd + ": " + body);
      return body;
    };
    const raw = async (cmd, bytes, headers) => {
      const r = await fetch("ipc://localhost/" + encodeURIComponent(cmd), { method: "POST",
        headers: { ...headers, "Content-Type": "application/octet-stream" }, body: bytes });
      if (!r.ok) throw new Error(cmd + ": " + (await r.text()));
    };
    (async () => {
      const data = new Uint8Array(size);
      for (let i = 0; i < size; i += 65536) crypto.getRandomValues(data.subarray(i, Math.min(size, i + 65536)));
      const digest = Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", data)))
        .map((b) => b.toString(16).padStart(2, "0")).join("");
      const created = await call("api_request", { method: "POST",
        path: chat + "/channels/c-general/uploads", body: { name: "random.zip", size } });
      const target = JSON.parse(created.body).data;
      const progress = [];
      window.__VELMO_IPC__.subscribe((name, p) => { if (name === "upload:progress") progress.push(p); });
      await call("upload_open", { uploadId: "e2e-1", url: null, apiPath: chat + "/uploads/" + target.token,
                                  contentType: target.contentType, total: size });
      const SLICE = 4 * 1024 * 1024;
      for (let at = 0; at < size; at += SLICE)
        await raw("upload_chunk", data.slice(at, at + SLICE), { "x-upload-id": "e2e-1" });
      const finished = await call("upload_finish", { uploadId: "e2e-1" });
      const done_ = await call("api_request", { method: "POST",
        path: chat + "/channels/c-general/uploads/complete", body: { token: target.token } });
      return { digest, finished, message: JSON.parse(done_.body).data, progress };
    })().then(done, (e) => done({ error: String(e) }));`,
    [size, CHAT],
  );
  assert.equal(result.error, undefined, result.error);
  assert.equal(result.finished.status, 200);
  assert.deepEqual(result.progress[0], { id: "e2e-1", sent: 0, total: size });
  assert.equal(result.progress.at(-1).sent, size);

  const file = await fetch(`${devserver.base}/api${CHAT}/messages/${result.message.id}/file`, {
    headers: { authorization: `Bearer ${token}` },
  });
  assert.equal(file.status, 200);
  const bytes = Buffer.from(await file.arrayBuffer());
  assert.equal(bytes.length, size);
  assert.equal(createHash("sha256").update(bytes).digest("hex"), result.digest);
});
