// Message files posted to the stand-in as a signed-in user would, for the
// benches that fetch them through the program.

export const CHAT = "/workspaces/ws-harbour/chat";

export async function api(devserver, token, method, path, body, type = "application/json") {
  const r = await fetch(devserver.base + "/api" + path, {
    method,
    headers: { authorization: `Bearer ${token}`, "content-type": type },
    body: type === "application/json" && body !== undefined ? JSON.stringify(body) : body,
  });
  const text = await r.text();
  if (!r.ok) throw new Error(`${method} ${path}: ${r.status} ${text}`);
  return text ? JSON.parse(text).data : null;
}

// Posted where the page does not look (it shows #general), so that it loads
// none of them itself and each case finds the caches as it says. The
// message's id.
export async function postFile(devserver, token, name, bytes) {
  const channel = `${CHAT}/channels/c-design`;
  const up = await api(devserver, token, "POST", `${channel}/uploads`, { name, size: bytes.length });
  await api(devserver, token, "PUT", `${CHAT}/uploads/${up.token}`, bytes, "application/octet-stream");
  const message = await api(devserver, token, "POST", `${channel}/uploads/complete`, { token: up.token });
  return message.id;
}
