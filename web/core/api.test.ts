// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./bridge", async () => (await import("./testing/fakeBridge")).fakeBridgeModule);

import { ApiError, UNAUTHORIZED_EVENT, apiCall, formQuery, formUpload, listWorkspaces, queryString } from "./api";
import { fakeBridge } from "./testing/fakeBridge";
import { aWorkspace, errorReply, okReply } from "./testing/builders";

beforeEach(() => fakeBridge.reset());

async function failureOf(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (e) {
    return e;
  }
  throw new Error("expected a failure");
}

describe("apiCall", () => {
  it("sends method, path and body, and a null body when there is none", async () => {
    fakeBridge.answer("api_request", okReply(1));
    await apiCall("POST", "/a", { x: 1 });
    await apiCall("GET", "/b");
    expect(fakeBridge.calls.map((c) => c.args)).toEqual([
      { method: "POST", path: "/a", body: { x: 1 } },
      { method: "GET", path: "/b", body: null },
    ]);
  });

  it.each([
    ["the envelope's data", { status: 200, body: '{"data":{"id":"c1"}}' }, { id: "c1" }],
    ["data of a 201", { status: 201, body: '{"data":[1,2]}' }, [1, 2]],
    ["nothing for an empty 200", { status: 200, body: "" }, undefined],
    ["nothing for a 204", { status: 204, body: "" }, undefined],
    ["nothing when data is absent", { status: 200, body: '{"ok":true}' }, undefined],
    ["a falsy data value as it is", { status: 200, body: '{"data":0}' }, 0],
  ])("answers %s", async (_name, reply, expected) => {
    fakeBridge.answer("api_request", reply);
    await expect(apiCall("GET", "/x")).resolves.toEqual(expected);
  });

  it("rejects a 2xx body that is not JSON with the parser's error, not an ApiError", async () => {
    fakeBridge.answer("api_request", { status: 200, body: "<html>" });
    const error = await failureOf(apiCall("GET", "/x"));
    expect(error).toBeInstanceOf(SyntaxError);
    expect(error).not.toBeInstanceOf(ApiError);
  });

  it.each([
    ["service message and code", errorReply(403, "Only admins can do that.", "FORBIDDEN"), 403, "Only admins can do that.", "FORBIDDEN"],
    ["code without a message", errorReply(409, undefined, "LAST_ADMIN"), 409, "Request failed (409)", "LAST_ADMIN"],
    ["an empty message", errorReply(400, "", "BAD"), 400, "Request failed (400)", "BAD"],
    ["a body that is not JSON", { status: 500, body: "Internal Server Error" }, 500, "Request failed (500)", undefined],
    ["an empty body", { status: 404, body: "" }, 404, "Request failed (404)", undefined],
    ["a 3xx status", { status: 302, body: "" }, 302, "Request failed (302)", undefined],
    ["a status below 200", { status: 199, body: "" }, 199, "Request failed (199)", undefined],
  ])("raises ApiError for %s", async (_name, reply, status, message, code) => {
    fakeBridge.answer("api_request", reply);
    const error = await failureOf(apiCall("GET", "/x"));
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toBeInstanceOf(Error);
    expect(error).toMatchObject({ name: "ApiError", status, message, code });
  });

  // A reply that did not arrive whole (no body, no status, not a reply at
  // all) is never taken for the service's answer.
  it.each([
    ["a reply without its body", { status: 200 }],
    ["a status that is text", { status: "200", body: "" }],
    ["a status that is no HTTP status", { status: 20, body: "" }],
    ["a body that is not text", { status: 200, body: null }],
    ["nothing at all", null],
    ["the text of a reply cut short", '{"status":200,"bo'],
  ])("fails with status 0 for %s", async (_name, reply) => {
    fakeBridge.answer("api_request", reply);
    fakeBridge.answer("api_form_upload", reply);
    for (const call of [apiCall("GET", "/x"), formUpload("/me/avatar", new Blob(["p"]))]) {
      const error = await failureOf(call);
      expect(error).toBeInstanceOf(ApiError);
      expect(error).toMatchObject({ status: 0, message: "Could not reach Torvane." });
    }
  });

  it.each([
    ["the host's text", "Could not reach Torvane. Check your connection.", "Could not reach Torvane. Check your connection."],
    ["a fixed text when the rejection is not a text", { oops: 1 }, "Could not reach Torvane."],
    ["a fixed text for an Error", new Error("boom"), "Could not reach Torvane."],
  ])("turns a host failure into status 0 with %s", async (_name, reason, message) => {
    fakeBridge.fail("api_request", reason);
    const error = await failureOf(apiCall("GET", "/x"));
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status: 0, message, code: undefined });
  });
});

describe("the unauthorized window event", () => {
  const seen = vi.fn();
  beforeEach(() => {
    seen.mockReset();
    window.addEventListener(UNAUTHORIZED_EVENT, seen);
  });
  afterEach(() => window.removeEventListener(UNAUTHORIZED_EVENT, seen));

  it("is dispatched once per 401, which still raises the service's message", async () => {
    fakeBridge.answer("api_request", errorReply(401, "Sign in again."));
    const error = await failureOf(apiCall("GET", "/x"));
    expect(error).toMatchObject({ status: 401, message: "Sign in again." });
    expect(seen).toHaveBeenCalledTimes(1);
    await failureOf(apiCall("GET", "/y"));
    expect(seen).toHaveBeenCalledTimes(2);
  });

  it.each([403, 500])("is not dispatched for %i", async (status) => {
    fakeBridge.answer("api_request", errorReply(status, "no"));
    await failureOf(apiCall("GET", "/x"));
    expect(seen).not.toHaveBeenCalled();
  });

  it("is dispatched for a 401 of a form upload", async () => {
    fakeBridge.answer("api_form_upload", { status: 401, body: "" });
    await failureOf(formUpload("/me/avatar", new Blob(["x"])));
    expect(seen).toHaveBeenCalledTimes(1);
  });
});

describe("formUpload", () => {
  it("sends the file's bytes with the path and its type", async () => {
    fakeBridge.answer("api_form_upload", okReply({ image: "https://img/1.png" }));
    const answer = await formUpload("/me/avatar", new Blob([new Uint8Array([1, 2, 3])], { type: "image/png" }));
    expect(answer).toEqual({ image: "https://img/1.png" });
    const [call] = fakeBridge.callsOf("api_form_upload");
    expect([...call.bytes!]).toEqual([1, 2, 3]);
    expect(call.headers).toEqual({ "x-path": "/me/avatar", "x-content-type": "image/png" });
  });

  it("sends application/octet-stream for a file without a type", async () => {
    fakeBridge.answer("api_form_upload", okReply());
    await formUpload("/me/avatar", new Blob(["x"]));
    expect(fakeBridge.calls[0].headers!["x-content-type"]).toBe("application/octet-stream");
  });

  it.each([
    ["a host failure", () => fakeBridge.fail("api_form_upload", "Pictures up to 10 MB."), 0, "Pictures up to 10 MB."],
    ["a service refusal", () => fakeBridge.answer("api_form_upload", errorReply(422, "Not an image.")), 422, "Not an image."],
  ])("raises ApiError on %s", async (_name, arrange, status, message) => {
    arrange();
    const error = await failureOf(formUpload("/me/avatar", new Blob(["x"])));
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status, message });
  });
});

describe("queryString", () => {
  it.each<[Record<string, unknown>, string]>([
    [{ q: "", cursor: null, limit: 30 }, "?limit=30"],
    [{}, ""],
    [{ a: undefined, b: null, c: "" }, ""],
    [{ b: 2, a: 1 }, "?b=2&a=1"],
    [{ flag: false, n: 0 }, "?flag=false&n=0"],
    [{ ids: "a,b", q: "x y&z" }, "?ids=a%2Cb&q=x%20y%26z"],
    [{ q: "wait..." }, "?q=wait%2E%2E%2E"],
    [{ q: "é/?" }, "?q=%C3%A9%2F%3F"],
  ])("of %j is %j", (fields, expected) => {
    expect(queryString(fields)).toBe(expected);
  });

  it("never leaves two dots in a row for the host's path guard", () => {
    expect(queryString({ q: "a..b", cursor: "../x" })).not.toContain("..");
  });
});

describe("formQuery", () => {
  it.each<[Array<[string, string]>, string]>([
    [[["q", "hello world"]], "q=hello+world"],
    [[["q", "a+b&c=d"]], "q=a%2Bb%26c%3Dd"],
    [[["q", "wait..."]], "q=wait%2E%2E%2E"],
    [[], ""],
  ])("of %j is %j", (pairs, expected) => {
    expect(formQuery(pairs)).toBe(expected);
  });
});

describe("listWorkspaces", () => {
  it("gets /workspaces", async () => {
    fakeBridge.answer("api_request", okReply([aWorkspace()]));
    await expect(listWorkspaces()).resolves.toEqual([aWorkspace()]);
    expect(fakeBridge.calls[0].args).toEqual({ method: "GET", path: "/workspaces", body: null });
  });
});
