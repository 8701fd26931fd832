// The real bridge over a stubbed fetch: what the host's answers become, and
// what the REST layer makes of its failures.
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError, apiCall, formUpload } from "./api";
import { invoke, invokeRaw } from "./bridge";

afterEach(() => vi.unstubAllGlobals());

/** Every fetch answers with this status and body text. */
function hostAnswers(status: number, body: string) {
  const fetch = vi.fn(async () => new Response(status === 204 ? null : body, { status }));
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

function hostUnreachable() {
  vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Load failed"))));
}

const rejection = (promise: Promise<unknown>) => promise.then(() => expect.fail("expected a failure"), (e: unknown) => e);

describe("invoke", () => {
  it("posts the arguments as JSON to the command's ipc URL and answers the JSON value", async () => {
    const fetch = hostAnswers(200, '{"status":200,"body":""}');
    await expect(invoke("api_request", { method: "GET" })).resolves.toEqual({ status: 200, body: "" });
    expect(fetch).toHaveBeenCalledWith("ipc://localhost/api_request", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: '{"method":"GET"}',
    });
  });

  it("answers null for an empty success", async () => {
    hostAnswers(200, "");
    await expect(invoke("set_unread", { count: 1 })).resolves.toBeNull();
  });

  it("sends raw bytes with the x- headers", async () => {
    const fetch = hostAnswers(200, "null");
    const bytes = new Uint8Array([1, 2]);
    await invokeRaw("upload_chunk", bytes, { "x-upload-id": "u1" });
    expect(fetch).toHaveBeenCalledWith("ipc://localhost/upload_chunk", {
      method: "POST",
      headers: { "x-upload-id": "u1", "Content-Type": "application/octet-stream" },
      body: bytes,
    });
  });

  it.each<[string, string, unknown]>([
    ["the host's message as a text", '"Files up to 500 MB."', "Files up to 500 MB."],
    ["a body that is not JSON as its text", "Command nope not found", "Command nope not found"],
    ["an empty body as null, not the text \"null\"", "", null],
    ["a JSON object as that object, not its JSON", '{"message":"x"}', { message: "x" }],
    ["a JSON number as that number", "7", 7],
  ])("rejects a failure with %s", async (_name, body, reason) => {
    hostAnswers(400, body);
    await expect(rejection(invoke("auth_session"))).resolves.toEqual(reason);
  });

  it("rejects a request that never reached the host with the platform's error, not its text", async () => {
    hostUnreachable();
    const reason = await rejection(invoke("auth_session"));
    expect(reason).toBeInstanceOf(TypeError);
  });
});

describe("the REST layer over the real bridge", () => {
  it.each<[string, () => void, string]>([
    ["the host out of reach", hostUnreachable, "Could not reach Torvane."],
    ["an empty failure body", () => hostAnswers(500, ""), "Could not reach Torvane."],
    ["a JSON failure body that is not a text", () => hostAnswers(400, '{"error":"odd"}'), "Could not reach Torvane."],
    ["the host's own text", () => hostAnswers(400, '"Could not reach Torvane. Check your connection."'), "Could not reach Torvane. Check your connection."],
  ])("apiCall and formUpload fail with status 0 for %s", async (_name, arrange, message) => {
    arrange();
    for (const call of [apiCall("GET", "/workspaces"), formUpload("/me/avatar", new Blob([new Uint8Array([1])]))]) {
      const error = await rejection(call);
      expect(error).toBeInstanceOf(ApiError);
      expect(error).toMatchObject({ status: 0, message });
    }
  });
});
