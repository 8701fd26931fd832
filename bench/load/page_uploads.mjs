// Uploads sent from the program's own page, as the web client sends them:
// api_request to create each upload, upload_open, every 4 MiB slice once the
// one before is in, then upload_finish, or upload_abort once the bytes are in
// and never forgotten after. Answers each upload's finish status, or
// "aborted".

const SCRIPT = `const [chat, count, size, prefix, abort] = arguments;
  const call = async (cmd, args) => {
    const r = await fetch("ipc://localhost/" + cmd, { method: "POST",
      headers: { "Content-Type": "application/json" }, body: JSON.stringify(args) });
    const body = JSON.parse((await r.text()) || "null");
    if (!r.ok) throw new Error(cmd + ": " + body);
    return body;
  };
  const one = async (n) => {
    const created = await call("api_request", { method: "POST",
      path: chat + "/channels/c-general/uploads", body: { name: prefix + n + ".mp4", size } });
    if (created.status >= 300) throw new Error("upload create: " + created.status + " " + created.body);
    const target = JSON.parse(created.body).data;
    const id = prefix + "-" + n;
    await call("upload_open", { uploadId: id, url: null, apiPath: chat + "/uploads/" + target.token,
                                contentType: target.contentType, total: size });
    const data = new Uint8Array(size);
    for (let at = 0; at < size; at += 4194304) {
      const r = await fetch("ipc://localhost/upload_chunk", { method: "POST",
        headers: { "Content-Type": "application/octet-stream", "x-upload-id": id },
        body: data.slice(at, at + 4194304) });
      if (!r.ok) throw new Error("upload_chunk: " + (await r.text()));
    }
    if (abort) {
      await call("upload_abort", { uploadId: id });
      return "aborted";
    }
    return (await call("upload_finish", { uploadId: id })).status;
  };
  Promise.all(Array.from({ length: count }, (_, n) => one(n))).then(done, (e) => done({ error: String(e) }));`;

/** Sends `count` uploads of `size` bytes at once from the page; throws unless each ended as asked. */
export async function uploadsFromPage(session, chat, { count, size, prefix, abort = false }) {
  const results = await session.executeAsync(SCRIPT, [chat, count, size, prefix, abort]);
  const expected = abort ? "aborted" : 200;
  if (!Array.isArray(results) || results.length !== count || results.some((r) => r !== expected))
    throw new Error(`${prefix} uploads: ${JSON.stringify(results).slice(0, 200)}`);
}
