import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./bridge", async () => (await import("./testing/fakeBridge")).fakeBridgeModule);

import { ApiError } from "./api";
import { fakeBridge } from "./testing/fakeBridge";
import { CHUNK_SIZE, uploadBlob } from "./uploadBlob";

const MiB = 1024 * 1024;

beforeEach(() => {
  fakeBridge.reset();
  vi.useFakeTimers({ toFake: ["setTimeout"] });
});
afterEach(() => vi.useRealTimers());

function blobOf(size: number): Blob {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = i % 251;
  return new Blob([bytes]);
}

const streamTarget = { apiPath: "/workspaces/w1/chat/uploads/t1", contentType: "application/pdf" };

describe("uploadBlob as one stream", () => {
  it("opens, sends 4 MiB chunks in order, finishes and forgets", async () => {
    fakeBridge.answer("upload_finish", { status: 200, body: "" });
    const progress: Array<[number, number]> = [];
    fakeBridge.on("upload_chunk", ({ bytes, headers }) => {
      fakeBridge.emit("upload:progress", { id: headers!["x-upload-id"], sent: bytes!.length, total: 0 });
      fakeBridge.emit("upload:progress", { id: "someone-else", sent: 1, total: 1 });
    });
    const size = 9 * MiB;
    await expect(uploadBlob("up1", blobOf(size), streamTarget, (s, t) => progress.push([s, t]))).resolves.toEqual([]);

    expect(fakeBridge.calls.map((c) => c.cmd)).toEqual([
      "upload_open", "upload_chunk", "upload_chunk", "upload_chunk", "upload_finish", "upload_forget",
    ]);
    expect(fakeBridge.callsOf("upload_open")[0].args).toEqual({
      uploadId: "up1", url: null, apiPath: streamTarget.apiPath, contentType: "application/pdf", total: size,
    });
    const chunks = fakeBridge.callsOf("upload_chunk");
    expect(chunks.map((c) => c.bytes!.length)).toEqual([CHUNK_SIZE, CHUNK_SIZE, MiB]);
    expect(chunks[1].bytes![0]).toBe(CHUNK_SIZE % 251);
    expect(progress).toEqual([[CHUNK_SIZE, size], [CHUNK_SIZE, size], [MiB, size]]);
    expect(fakeBridge.listenerCount("upload:progress")).toBe(0);
  });

  it("stops at the first failed chunk and reports the finish's failure", async () => {
    fakeBridge.fail("upload_chunk", "stopped");
    fakeBridge.fail("upload_finish", "cancelled");
    const error = await uploadBlob("up1", blobOf(9 * MiB), streamTarget).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status: 0, message: "cancelled" });
    expect(fakeBridge.callsOf("upload_chunk")).toHaveLength(1);
    expect(fakeBridge.callsOf("upload_forget")).toHaveLength(1);
    expect(fakeBridge.listenerCount("upload:progress")).toBe(0);
  });

  it.each([
    ["a refused reply", () => fakeBridge.answer("upload_finish", { status: 413, body: '{"message":"Too big."}' }), 413, "Too big."],
    ["a failure that is not a text", () => fakeBridge.fail("upload_finish", { x: 1 }), 0, "The upload failed."],
    ["a refused open", () => fakeBridge.fail("upload_open", "Files up to 500 MB."), 0, "Files up to 500 MB."],
  ])("fails on %s", async (_name, arrange, status, message) => {
    arrange();
    const error = await uploadBlob("up1", blobOf(10), streamTarget).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status, message });
    expect(fakeBridge.callsOf("upload_forget")).toHaveLength(1);
  });
});

describe("uploadBlob in presigned parts", () => {
  const partTarget = (n: number, partSize: number) => ({
    parts: Array.from({ length: n }, (_, i) => `https://store/p${i + 1}`),
    partSize,
    apiPath: null,
    contentType: "video/mp4",
  });

  it("runs at most one worker per part and answers the records sorted", async () => {
    let inFlight = 0;
    let most = 0;
    fakeBridge.on("upload_part", async ({ headers }) => {
      most = Math.max(most, ++inFlight);
      await Promise.resolve();
      inFlight--;
      return `e${headers!["x-part"]}`;
    });
    const parts = await uploadBlob("up1", blobOf(10), partTarget(2, 6));
    expect(parts).toEqual([{ n: 1, etag: "e1" }, { n: 2, etag: "e2" }]);
    expect(most).toBe(2);
    const calls = fakeBridge.callsOf("upload_part");
    expect(calls.map((c) => c.headers)).toEqual([
      { "x-upload-id": "up1", "x-part": "1", "x-part-url": "https://store/p1" },
      { "x-upload-id": "up1", "x-part": "2", "x-part-url": "https://store/p2" },
    ]);
    expect(calls.map((c) => c.bytes!.length)).toEqual([6, 4]);
    expect(fakeBridge.listenerCount("upload:part")).toBe(0);
  });

  it("keeps four parts in flight at most", async () => {
    let inFlight = 0;
    let most = 0;
    fakeBridge.on("upload_part", async () => {
      most = Math.max(most, ++inFlight);
      await Promise.resolve();
      inFlight--;
      return "e";
    });
    await uploadBlob("up1", blobOf(9), partTarget(9, 1));
    expect(most).toBe(4);
    expect(fakeBridge.callsOf("upload_part")).toHaveLength(9);
  });

  it("retries a failing part, dropping its progress to 0, and forgets the upload 30 s later", async () => {
    let tries = 0;
    fakeBridge.on("upload_part", ({ headers }) => {
      fakeBridge.emit("upload:part", { id: "up1", n: Number(headers!["x-part"]), sent: 3 });
      if (++tries <= 2) throw "The connection dropped.";
      return "e1";
    });
    const progress: number[] = [];
    const done = uploadBlob("up1", blobOf(5), partTarget(1, 5), (sent, total) => {
      expect(total).toBe(5);
      progress.push(sent);
    });
    await vi.advanceTimersByTimeAsync(800 + 1600);
    await expect(done).resolves.toEqual([{ n: 1, etag: "e1" }]);
    expect(progress).toEqual([3, 0, 3, 0, 3, 5]);
    expect(fakeBridge.callsOf("upload_forget")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(fakeBridge.callsOf("upload_forget")[0].args).toEqual({ uploadId: "up1" });
  });

  it("gives up after the fourth failure, aborts the upload and fails with the part's text", async () => {
    fakeBridge.fail("upload_part", "Storage answered 503.");
    const done = uploadBlob("up1", blobOf(5), partTarget(1, 5)).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(800 + 1600 + 3200);
    const error = await done;
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status: 0, message: "Storage answered 503. The upload stopped — try again." });
    expect(fakeBridge.callsOf("upload_part")).toHaveLength(4);
    expect(fakeBridge.callsOf("upload_abort")[0].args).toEqual({ uploadId: "up1" });
  });

  it("stops at once when a part is cancelled", async () => {
    fakeBridge.fail("upload_part", "cancelled");
    const error = await uploadBlob("up1", blobOf(5), partTarget(1, 5)).catch((e: unknown) => e);
    expect(error).toMatchObject({ status: 0, message: "cancelled" });
    expect(fakeBridge.callsOf("upload_part")).toHaveLength(1);
  });

  it("a cancel during the wait before a retry ends the upload at once", async () => {
    fakeBridge.fail("upload_part", "The connection dropped.");
    const controller = new AbortController();
    const done = uploadBlob("up3", blobOf(5), partTarget(1, 5), () => {}, controller.signal).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(100);
    controller.abort();
    await expect(done).resolves.toMatchObject({ status: 0, message: "cancelled" });
    expect(fakeBridge.callsOf("upload_part")).toHaveLength(1);
    expect(fakeBridge.callsOf("upload_abort")).toHaveLength(1);
  });
});

describe("uploadBlob ending early", () => {
  it.each([
    ["an open refused", () => fakeBridge.fail("upload_open", "Files up to 500 MB."), ["upload_open"]],
    ["a cancel before the finish", () => {}, ["upload_open", "upload_chunk"]],
  ])("after %s ends the host's upload before forgetting it", async (_name, arrange, before) => {
    arrange();
    const controller = new AbortController();
    fakeBridge.on("upload_chunk", () => controller.abort());
    await uploadBlob("up2", blobOf(10), streamTarget, () => {}, controller.signal).catch(() => {});
    await vi.advanceTimersByTimeAsync(0);
    expect(fakeBridge.calls.map((c) => c.cmd)).toEqual([...before, "upload_abort", "upload_forget"]);
  });
});
