import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./bridge", async () => (await import("./testing/fakeBridge")).fakeBridgeModule);

import { ApiError } from "./api";
import { downloadFile, mediaUrl } from "./media";
import { fakeBridge } from "./testing/fakeBridge";

const PATH = "/workspaces/w1/chat/messages/m1/file";

describe("mediaUrl", () => {
  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120", "http://bvfile.localhost" + PATH],
    ["something WINDOWS-ish", "http://bvfile.localhost" + PATH],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "bvfile://localhost" + PATH],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "bvfile://localhost" + PATH],
  ])("%s", (agent, url) => {
    expect(mediaUrl(PATH, agent)).toBe(url);
  });

  it("reads the web view's own agent by default", () => {
    expect(mediaUrl(PATH)).toBe((/windows/i.test(navigator.userAgent) ? "http://bvfile.localhost" : "bvfile://localhost") + PATH);
  });
});

describe("downloadFile", () => {
  beforeEach(() => fakeBridge.reset());

  it("saves through the host, reports only its own progress and answers the path", async () => {
    const progress: Array<[number, number]> = [];
    fakeBridge.on("file_save", ({ args }) => {
      fakeBridge.emit("download:progress", { id: args!.downloadId, sent: 5, total: 10 });
      fakeBridge.emit("download:progress", { id: "another", sent: 1, total: 1 });
      return "/home/ana/Downloads/deck.pdf";
    });
    const saved = await downloadFile(PATH, "deck.pdf", { onProgress: (s, t) => progress.push([s, t]) });
    expect(saved).toBe("/home/ana/Downloads/deck.pdf");
    expect(progress).toEqual([[5, 10]]);
    const [call] = fakeBridge.callsOf("file_save");
    expect(call.args).toEqual({ downloadId: expect.stringMatching(/^[0-9a-f-]{36}$/), path: PATH, fileName: "deck.pdf", open: false });
    expect(fakeBridge.listenerCount("download:progress")).toBe(0);
  });

  it("asks the host to open the file only when told to", async () => {
    await downloadFile(PATH, "deck.pdf", { open: true });
    expect(fakeBridge.callsOf("file_save")[0].args!.open).toBe(true);
  });

  it.each([
    [123_456, { size: 123_456 }],
    [0, {}],
    [-1, {}],
    [1.5, {}],
    [undefined, {}],
  ])("tells the host the message's file size %s when it is one", async (size, sent) => {
    await downloadFile(PATH, "deck.pdf", { size });
    const { downloadId: _id, path: _path, fileName: _name, open: _open, ...rest } = fakeBridge.callsOf("file_save")[0].args!;
    expect(rest).toEqual(sent);
  });

  it.each([
    ["the host's text", "That file is not available.", "That file is not available."],
    ["a failure that is not a text", { oops: 1 }, "That file could not be saved."],
  ])("fails with %s", async (_name, reason, message) => {
    fakeBridge.fail("file_save", reason);
    const error = await downloadFile(PATH, "deck.pdf").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status: 0, message });
    expect(fakeBridge.listenerCount("download:progress")).toBe(0);
  });
});
