// @vitest-environment jsdom
import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { MEMORY_PLAYBACK_BYTES, mediaReadsScheme, readWhole, usePlayableSource } from "./usePlayableSource";

const WEBKITGTK = "Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15";
const SRC = "bvfile://localhost/workspaces/w/chat/messages/m1/file";

/** A fetch answering `length` bytes in 64 KiB pieces; counts what the reader pulled. */
function serve(length: number, { declare = true, status = 200 } = {}) {
  const seen = { calls: 0, pulled: 0 };
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => {
      seen.calls += 1;
      let at = 0;
      const stream = new ReadableStream<Uint8Array>({
        pull(controller) {
          if (at >= length) return controller.close();
          const piece = new Uint8Array(Math.min(65_536, length - at));
          at += piece.length;
          seen.pulled = at;
          controller.enqueue(piece);
        },
      });
      const headers: Record<string, string> = { "content-type": "audio/mp4" };
      if (declare) headers["content-length"] = String(length);
      return new Response(stream, { status, headers });
    }),
  );
  return seen;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("mediaReadsScheme", () => {
  it.each([
    ["WebKitGTK", WEBKITGTK, false],
    ["Safari on a Mac", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15", true],
    ["WebView2 on Windows", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0", true],
    ["Chrome on Linux", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36", true],
  ])("%s", (_, userAgent, reads) => {
    expect(mediaReadsScheme(userAgent)).toBe(reads);
  });
});

describe("readWhole", () => {
  it("reads a file within the limit into a blob of its type", async () => {
    serve(200_000);
    const blob = await readWhole(SRC, 1_000_000, new AbortController().signal);
    expect(blob?.size).toBe(200_000);
    expect(blob?.type).toBe("audio/mp4");
  });

  it.each([
    ["declared longer than the limit: nothing read", { declare: true }, 0],
    ["undeclared and longer: stops just past the limit", { declare: false }, 327_680],
  ])("%s", async (_, options, pulledAtMost) => {
    const seen = serve(10_000_000, options);
    expect(await readWhole(SRC, 300_000, new AbortController().signal)).toBeNull();
    expect(seen.pulled).toBeLessThanOrEqual(pulledAtMost + 65_536);
  });

  it("gives nothing for a failed answer", async () => {
    serve(10, { status: 404 });
    expect(await readWhole(SRC, 1000, new AbortController().signal)).toBeNull();
  });
});

describe("usePlayableSource", () => {
  it("plays the media address itself where the web view reads it", () => {
    const seen = serve(10);
    const { result } = renderHook(() => usePlayableSource(SRC, 10, true, "Mozilla/5.0 (Windows NT 10.0) Chrome/120.0 Edg/120.0"));
    expect(result.current).toEqual({ url: SRC, failed: false });
    expect(seen.calls).toBe(0);
  });

  it("in WebKitGTK plays the bytes from memory, and lets them go when it goes", async () => {
    serve(50_000);
    const create = vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:app://localhost/1");
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
    const { result, unmount } = renderHook(() => usePlayableSource(SRC, 50_000, true, WEBKITGTK));
    expect(result.current).toEqual({ url: null, failed: false });
    await waitFor(() => expect(result.current).toEqual({ url: "blob:app://localhost/1", failed: false }));
    expect((create.mock.calls[0][0] as Blob).size).toBe(50_000);
    unmount();
    expect(revoke).toHaveBeenCalledWith("blob:app://localhost/1");
  });

  it("in WebKitGTK a file over the limit fails without being read", async () => {
    const seen = serve(10);
    const { result } = renderHook(() => usePlayableSource(SRC, MEMORY_PLAYBACK_BYTES + 1, true, WEBKITGTK));
    await waitFor(() => expect(result.current.failed).toBe(true));
    expect(seen.calls).toBe(0);
  });
});
