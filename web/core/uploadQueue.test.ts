import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./bridge", async () => (await import("./testing/fakeBridge")).fakeBridgeModule);

import { createApiClient, type ApiClient } from "./apiClient";
import type { Message } from "./records";
import { scopeKey } from "./scopeKey";
import { aMessage, errorReply, okReply } from "./testing/builders";
import { deferred } from "./testing/deferred";
import { fakeBridge, type RecordedCall } from "./testing/fakeBridge";
import { FORGET_AFTER_MS } from "./uploadBlob";
import { LAND_AFTER_MS, REMOVE_AFTER_MS, UploadQueueModel, uploadPercent, type UploadItem } from "./uploadQueue";

const C = "/workspaces/w1/chat";
const MiB = 1024 * 1024;
const SCOPE = scopeKey("c1", null);

function fileOf(name: string, size: number): File {
  return new File([new Uint8Array(size)], name);
}

/** A file whose bytes cannot be read, as when it vanished after being picked. */
function unreadable(name: string, size: number): File {
  const file = fileOf(name, size);
  Object.defineProperty(file, "slice", {
    value: () => ({ arrayBuffer: () => Promise.reject(new DOMException("gone", "NotReadableError")) }),
  });
  return file;
}

function fileMessage(id: string, name: string, size: number, over: Partial<Message> = {}): Message {
  return aMessage({ id, body: null, file: { name, size, url: `/api${C}/messages/${id}/file` }, ...over });
}

// The service behind `api_request`, by "METHOD path".
let service: Record<string, (call: RecordedCall) => unknown>;
let clock = 0;
let ids = 0;
let api: ApiClient;
let queue: UploadQueueModel;
let landed: Message[];

const streamTarget = { token: "t1", contentType: "application/pdf" };
const partTarget = (n: number, partSize: number) => ({
  token: "t1",
  contentType: "video/mp4",
  parts: Array.from({ length: n }, (_, i) => `https://store/p${i + 1}`),
  partSize,
});

beforeEach(() => {
  vi.useFakeTimers();
  fakeBridge.reset();
  clock = 0;
  ids = 0;
  service = {
    [`POST ${C}/channels/c1/uploads`]: () => okReply(streamTarget),
    [`POST ${C}/channels/c1/uploads/complete`]: () => okReply(fileMessage("m9", "deck.pdf", 10)),
    [`DELETE ${C}/uploads/t1`]: () => okReply(),
  };
  fakeBridge.on("api_request", (call) => {
    const { method, path } = call.args as { method: string; path: string };
    const handler = service[`${method} ${path}`];
    return handler ? handler(call) : errorReply(500, `unexpected ${method} ${path}`);
  });
  fakeBridge.answer("upload_finish", { status: 200, body: "" });
  fakeBridge.on("upload_part", ({ headers }) => `etag-${headers!["x-part"]}`);
  api = createApiClient("w1");
  queue = new UploadQueueModel({ now: () => clock, newId: () => `id${++ids}` });
  landed = [];
  queue.onLand((m) => landed.push(m));
});
afterEach(() => vi.useRealTimers());

const settle = () => vi.advanceTimersByTimeAsync(0);

/** What went to the host, in order: REST calls as "METHOD path", other commands by name. */
function sent(): string[] {
  return fakeBridge.calls.map((c) =>
    c.cmd === "api_request" ? `${String(c.args!.method)} ${String(c.args!.path)}` : c.cmd,
  );
}

/** The host's own commands in order, and the REST calls in order, apart. */
function split(): { host: string[]; rest: string[] } {
  const all = sent();
  return { host: all.filter((c) => c.startsWith("upload_")), rest: all.filter((c) => !c.startsWith("upload_")) };
}

/** Every phase the items of the scope showed, as they changed. */
function watchPhases(): string[] {
  const seen: string[] = [];
  queue.subscribe(() => {
    for (const item of queue.in(SCOPE)) if (seen.at(-1) !== item.phase) seen.push(item.phase);
  });
  return seen;
}

function only(): UploadItem {
  const items = queue.in(SCOPE);
  expect(items).toHaveLength(1);
  return items[0];
}

describe("starting", () => {
  it("starts one item per file at once and gives the text to the first only", async () => {
    const creates = deferred();
    service[`POST ${C}/channels/c1/uploads`] = () => creates.promise;
    queue.start(api, "c1", null, [fileOf("a.pdf", 3), fileOf("b.pdf", 4)], "Figures attached");
    await settle();
    expect(fakeBridge.callsOf("api_request")).toHaveLength(2);
    expect(queue.in(SCOPE).map((i) => [i.file.name, i.body, i.phase, i.total])).toEqual([
      ["a.pdf", "Figures attached", "reading", 3],
      ["b.pdf", undefined, "reading", 4],
    ]);
    expect(queue.in(scopeKey("c1", "m1"))).toEqual([]);
  });

  it("moves to sending with bytes that never fall, then saving at the total, then done", async () => {
    const complete = deferred();
    service[`POST ${C}/channels/c1/uploads/complete`] = () => complete.promise;
    fakeBridge.on("upload_chunk", ({ headers }) => {
      const id = headers!["x-upload-id"];
      fakeBridge.emit("upload:progress", { id, sent: 6, total: 10 });
      fakeBridge.emit("upload:progress", { id, sent: 4, total: 10 });
      fakeBridge.emit("upload:progress", { id: "another", sent: 9, total: 10 });
    });
    const phases = watchPhases();
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)]);
    await settle();
    expect(only()).toMatchObject({ phase: "saving", sent: 10, savingSince: 0 });
    expect(phases).toEqual(["reading", "sending", "saving"]);
    complete.resolve(okReply(fileMessage("m9", "deck.pdf", 10)));
    await settle();
    expect(only()).toMatchObject({ phase: "done", sent: 10, error: null });
  });
});

describe("uploadPercent", () => {
  const item = (over: Partial<UploadItem>): UploadItem =>
    ({ phase: "sending", sent: 0, total: 100, savingSince: null, ...over }) as UploadItem;

  it.each<[string, Partial<UploadItem>, number, number]>([
    ["reading", { phase: "reading", sent: 50 }, 0, 0],
    ["sending half", { sent: 50 }, 0, 40],
    ["sending everything", { sent: 100 }, 0, 80],
    ["sending an empty file", { total: 0 }, 0, 0],
    ["failed at a quarter", { phase: "failed", sent: 25 }, 0, 20],
    ["failed with no size", { phase: "failed", total: 0 }, 0, 0],
    ["saving at once", { phase: "saving", savingSince: 1000 }, 1000, 80],
    ["saving for 2 s", { phase: "saving", savingSince: 1000 }, 3000, 80 + 17 * (1 - Math.exp(-0.8))],
    ["saving for 6 s", { phase: "saving", savingSince: 1000 }, 7000, 80 + 17 * (1 - Math.exp(-2.4))],
    ["saving, clock behind", { phase: "saving", savingSince: 5000 }, 1000, 80],
    ["done", { phase: "done", sent: 3 }, 0, 100],
  ])("%s", (_name, over, now, percent) => {
    expect(uploadPercent(item(over), now)).toBeCloseTo(percent, 6);
  });

  it("creeps to about 89 % after 2 s and 95 % after 6 s of saving, never 97 %", () => {
    const saving = item({ phase: "saving", savingSince: 0 });
    expect(Math.floor(uploadPercent(saving, 2000))).toBe(89);
    expect(Math.floor(uploadPercent(saving, 6000))).toBe(95);
    expect(uploadPercent(saving, 600_000)).toBeLessThan(97.0001);
  });
});

describe("failures", () => {
  it.each<[string, string, boolean]>([
    ["the host's size limit", "Files up to 500 MB.", true],
    ["a refused type", ".exe files can't be shared in chat — work files only", true],
    ["an empty file", "notes.txt is empty.", true],
    ["full workspace storage", "Not enough storage left in this workspace.", true],
    ["full storage, other words", "STORAGE IS FULL", true],
    ["a service error", "Request failed (500)", false],
    ["a broken part", "Storage answered 503. The upload stopped — try again.", false],
    ["a cut-off stream", "The upload was cut off. Check your connection and try again.", false],
  ])("%s: %s (final: %s)", async (_name, message, final) => {
    service[`POST ${C}/channels/c1/uploads`] = () => errorReply(400, message);
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)]);
    await settle();
    expect(only()).toMatchObject({ phase: "failed", error: message, final });
    queue.retry(api, only().id);
    await settle();
    expect(fakeBridge.callsOf("api_request")).toHaveLength(final ? 1 : 2);
  });

  it("a file that cannot be read ends the host's stream and fails plainly", async () => {
    const size = 9 * MiB;
    service[`POST ${C}/channels/c1/uploads`] = () => okReply(streamTarget);
    queue.start(api, "c1", null, [unreadable("deck.pdf", size)]);
    await settle();
    expect(only()).toMatchObject({ phase: "failed", error: "The upload failed.", final: false });
    expect(split()).toEqual({
      host: ["upload_open", "upload_abort", "upload_forget"],
      rest: [`POST ${C}/channels/c1/uploads`, `DELETE ${C}/uploads/t1`],
    });
  });

  it("a part that cannot be read stops the part upload and fails plainly", async () => {
    service[`POST ${C}/channels/c1/uploads`] = () => okReply(partTarget(2, 5));
    queue.start(api, "c1", null, [unreadable("deck.pdf", 10)]);
    await settle();
    expect(only()).toMatchObject({ phase: "failed", error: "The upload failed." });
    expect(fakeBridge.callsOf("upload_part")).toHaveLength(0);
    expect(fakeBridge.callsOf("upload_abort")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(FORGET_AFTER_MS);
    expect(sent().at(-1)).toBe("upload_forget");
  });

  it("retry runs only a failed item again, under its own id with a new attempt", async () => {
    let refuse = true;
    service[`POST ${C}/channels/c1/uploads`] = () => (refuse ? errorReply(503, "Down") : okReply(streamTarget));
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)], "the text");
    await settle();
    const failed = only();
    expect(failed).toMatchObject({ phase: "failed", error: "Down" });

    refuse = false;
    const complete = deferred();
    service[`POST ${C}/channels/c1/uploads/complete`] = () => complete.promise;
    queue.retry(api, failed.id);
    queue.retry(api, failed.id); // a second click while it runs does nothing
    await settle();
    const again = only();
    expect(again).toMatchObject({ id: failed.id, phase: "saving", error: null });
    expect(again.attempt).not.toBe(failed.attempt);
    expect(fakeBridge.callsOf("upload_open").map((c) => c.args!.uploadId)).toEqual([again.attempt]);
    expect(fakeBridge.callsOf("api_request").at(-1)!.args!.body).toEqual({ token: "t1", body: "the text" });
    complete.resolve(okReply(fileMessage("m9", "deck.pdf", 10)));
    await settle();
    queue.retry(api, failed.id);
    await settle();
    expect(fakeBridge.callsOf("upload_open")).toHaveLength(1);
  });
});

describe("holding back and landing", () => {
  it("shows the message once, 650 ms after done, and removes the row 900 ms later", async () => {
    const complete = deferred();
    service[`POST ${C}/channels/c1/uploads/complete`] = () => complete.promise;
    const before = fileMessage("m1", "older.pdf", 3);
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)]);
    await settle();
    expect(only().phase).toBe("saving");

    // The realtime copies: this file, an older one of this scope, and one elsewhere.
    const copy = fileMessage("m9", "deck.pdf", 10);
    expect(queue.defer(copy)).toBe(true);
    expect(queue.defer(copy)).toBe(true);
    expect(queue.defer(before)).toBe(true);
    expect(queue.defer(fileMessage("m5", "x.pdf", 1, { channelId: "c2" }))).toBe(false);

    complete.resolve(okReply(fileMessage("m9", "deck.pdf", 10, { body: "from the answer" })));
    await settle();
    expect(only().phase).toBe("done");
    await vi.advanceTimersByTimeAsync(LAND_AFTER_MS - 1);
    expect(landed).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(landed.map((m) => [m.id, m.body])).toEqual([["m9", "from the answer"]]);
    expect(queue.in(SCOPE)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(REMOVE_AFTER_MS);
    expect(queue.in(SCOPE)).toEqual([]);
    expect(landed.map((m) => m.id)).toEqual(["m9", "m1"]);
    expect(queue.defer(fileMessage("m10", "deck.pdf", 10))).toBe(false);
  });

  it.each<[string, (id: string) => void, (() => unknown) | null]>([
    ["failed", () => {}, () => errorReply(400, "No.")],
    ["cancelled", (id) => queue.cancel(id), null],
    ["dismissed", (id) => queue.dismiss(id), null],
  ])("lands what it held when the item has %s", async (_name, act, complete) => {
    const finish = deferred();
    fakeBridge.on("upload_finish", () => finish.promise);
    if (complete) service[`POST ${C}/channels/c1/uploads/complete`] = complete;
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)]);
    await settle();
    const held = fileMessage("m1", "other.pdf", 3);
    expect(queue.defer(held)).toBe(true);
    act(only().id);
    finish.resolve({ status: 200, body: "" });
    if (!complete) fakeBridge.fail("upload_finish", "cancelled");
    await settle();
    expect(landed).toEqual([held]);
  });

  it("holds nothing while a sibling in the scope still runs, then lands all", async () => {
    const second = deferred();
    let creates = 0;
    service[`POST ${C}/channels/c1/uploads`] = () => (++creates === 1 ? errorReply(400, "No.") : second.promise);
    queue.start(api, "c1", null, [fileOf("a.pdf", 3), fileOf("b.pdf", 4)]);
    await settle();
    const held = fileMessage("m1", "c.pdf", 3);
    expect(queue.defer(held)).toBe(true);
    expect(landed).toEqual([]);
    queue.dismiss(queue.in(SCOPE)[0].id);
    expect(landed).toEqual([]);
    second.resolve(errorReply(400, "No either."));
    await settle();
    expect(landed).toEqual([held]);
  });
});

// Where the user's cancel lands, what goes to the host and the service, and
// what the row shows: it never shows a failure, and only "saving" goes on.
describe("cancel at each point", () => {
  type Point = {
    name: string;
    target?: object;
    size?: number;
    arrange: (cancel: () => void) => void;
    host: string[];
    forgetLater?: boolean;
  };
  const CREATE = `POST ${C}/channels/c1/uploads`;
  const DELETE = `DELETE ${C}/uploads/t1`;
  const points: Point[] = [
    {
      name: "while the upload is being created",
      arrange: (cancel) => {
        service[CREATE] = () => {
          cancel();
          return okReply(streamTarget);
        };
      },
      host: ["upload_abort", "upload_forget"],
    },
    {
      name: "while the stream is being opened",
      arrange: (cancel) => {
        fakeBridge.on("upload_open", () => {
          cancel();
          throw "cancelled"; // the host finds the id marked
        });
      },
      host: ["upload_open", "upload_abort", "upload_forget"],
    },
    {
      name: "between slices",
      size: 9 * MiB,
      arrange: (cancel) => {
        let chunks = 0;
        fakeBridge.on("upload_chunk", () => {
          if (++chunks === 2) cancel();
        });
      },
      host: ["upload_open", "upload_chunk", "upload_chunk", "upload_abort", "upload_forget"],
    },
    {
      name: "while the finish waits for the service",
      arrange: (cancel) => {
        fakeBridge.on("upload_finish", () => {
          cancel();
          throw "cancelled"; // the abort stopped the request
        });
      },
      host: ["upload_open", "upload_chunk", "upload_finish", "upload_abort", "upload_forget"],
    },
    {
      name: "after the finish answered but before the complete",
      arrange: (cancel) => {
        fakeBridge.on("upload_finish", () => {
          cancel();
          return { status: 200, body: "" }; // the service had the bytes already
        });
      },
      host: ["upload_open", "upload_chunk", "upload_finish", "upload_abort", "upload_forget"],
    },
    {
      name: "while parts are sending",
      target: partTarget(2, 5),
      arrange: (cancel) => {
        fakeBridge.on("upload_part", () => {
          cancel();
          throw "cancelled"; // the host's mark stops every part in flight
        });
      },
      host: ["upload_part", "upload_abort", "upload_part"],
      forgetLater: true,
    },
  ];

  it.each(points)("$name", async ({ target, size, arrange, host, forgetLater }) => {
    if (target) service[CREATE] = () => okReply(target);
    const phases = watchPhases();
    arrange(() => queue.cancel(only().id));
    queue.start(api, "c1", null, [fileOf("deck.pdf", size ?? 10)], "with words");
    await settle();
    expect(queue.in(SCOPE)).toEqual([]);
    expect(phases).not.toContain("failed");
    expect(split()).toEqual({ host, rest: [CREATE, DELETE] });
    expect(queue.takeText(SCOPE)).toBe("with words");
    if (forgetLater) {
      await vi.advanceTimersByTimeAsync(FORGET_AFTER_MS);
      expect(sent().at(-1)).toBe("upload_forget");
    }
    expect(fakeBridge.listenerCount("upload:progress") + fakeBridge.listenerCount("upload:part")).toBe(0);
  });

  it("while saving does nothing: the file is posted and lands", async () => {
    const complete = deferred();
    service[`POST ${C}/channels/c1/uploads/complete`] = () => complete.promise;
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)], "with words");
    await settle();
    queue.cancel(only().id);
    complete.resolve(okReply(fileMessage("m9", "deck.pdf", 10)));
    await vi.advanceTimersByTimeAsync(LAND_AFTER_MS);
    expect(sent()).toEqual([
      `POST ${C}/channels/c1/uploads`,
      "upload_open",
      "upload_chunk",
      "upload_finish",
      "upload_forget",
      `POST ${C}/channels/c1/uploads/complete`,
    ]);
    expect(landed.map((m) => m.id)).toEqual(["m9"]);
    expect(queue.takeText(SCOPE)).toBeNull();
  });

  it("of a failed item removes it", async () => {
    service[`POST ${C}/channels/c1/uploads`] = () => errorReply(503, "Down");
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)]);
    await settle();
    queue.cancel(only().id);
    expect(queue.in(SCOPE)).toEqual([]);
  });
});

describe("a complete whose answer was lost", () => {
  const lost: Array<[string, () => unknown]> = [
    ["no answer at all", () => Promise.reject("Could not reach Torvane. Check your connection.")],
    ["a time-out", () => errorReply(408, "Too slow.")],
    ["a server error", () => errorReply(502, "Bad gateway.")],
  ];

  it.each(lost)("after %s, the file's own message settles the item as done, once", async (_name, answer) => {
    service[`POST ${C}/channels/c1/uploads/complete`] = answer;
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)]);
    await settle();
    expect(only().phase).toBe("failed");

    expect(queue.defer(fileMessage("m2", "other.pdf", 10))).toBe(false);
    expect(queue.defer(fileMessage("m3", "deck.pdf", 10, { channelId: "c2" }))).toBe(false);
    const copy = fileMessage("m9", "deck.pdf", 10);
    expect(queue.defer(copy)).toBe(true);
    expect(only()).toMatchObject({ phase: "done", error: null });
    await vi.advanceTimersByTimeAsync(LAND_AFTER_MS + REMOVE_AFTER_MS);
    expect(landed).toEqual([copy]);
    expect(queue.in(SCOPE)).toEqual([]);
    expect(fakeBridge.callsOf("api_request").filter((c) => String(c.args!.path).endsWith("/complete"))).toHaveLength(1);
  });

  it("a copy that arrived while saving settles the item at once", async () => {
    const complete = deferred();
    service[`POST ${C}/channels/c1/uploads/complete`] = () => complete.promise;
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)]);
    await settle();
    const copy = fileMessage("m9", "deck.pdf", 10);
    expect(queue.defer(copy)).toBe(true);
    complete.resolve(errorReply(504, "Gateway time-out."));
    await settle();
    expect(only().phase).toBe("done");
    await vi.advanceTimersByTimeAsync(LAND_AFTER_MS);
    expect(landed).toEqual([copy]);
  });

  it("a retry not yet stored stops when the copy turns up", async () => {
    let completes = 0;
    service[`POST ${C}/channels/c1/uploads/complete`] = () => (++completes, errorReply(503, "Busy."));
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)]);
    await settle();
    const open = deferred();
    fakeBridge.on("upload_open", () => open.promise);
    queue.retry(api, only().id);
    await settle();
    expect(only().phase).toBe("reading");
    expect(queue.defer(fileMessage("m9", "deck.pdf", 10))).toBe(true);
    expect(only().phase).toBe("done");
    open.reject("cancelled");
    await vi.advanceTimersByTimeAsync(LAND_AFTER_MS + REMOVE_AFTER_MS);
    expect(completes).toBe(1);
    expect(landed.map((m) => m.id)).toEqual(["m9"]);
    expect(fakeBridge.callsOf("upload_abort")).toHaveLength(1);
  });

  it("a refusal is no lost answer: a matching message later is someone else's", async () => {
    service[`POST ${C}/channels/c1/uploads/complete`] = () => errorReply(400, "Part 1 never arrived.");
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)]);
    await settle();
    expect(queue.defer(fileMessage("m9", "deck.pdf", 10))).toBe(false);
    expect(only().phase).toBe("failed");
  });
});

describe("the text of an item that was not sent", () => {
  it("goes to the listener of its scope, or waits for that scope's composer", async () => {
    service[`POST ${C}/channels/c1/uploads`] = () => errorReply(503, "Down");
    const got: Array<[string, string]> = [];
    const stop = queue.onTextBack((scope, text) => {
      got.push([scope, text]);
      return scope === scopeKey("c1", "p1");
    });
    queue.start(api, "c1", "p1", [fileOf("a.pdf", 1), fileOf("b.pdf", 1)], "thread words");
    queue.start(api, "c1", null, [fileOf("c.pdf", 1)], "top words");
    await settle();
    const [first, second] = queue.in(scopeKey("c1", "p1"));
    queue.dismiss(second.id);
    expect(got).toEqual([]);
    queue.dismiss(first.id);
    queue.cancel(only().id);
    expect(got).toEqual([
      [scopeKey("c1", "p1"), "thread words"],
      [SCOPE, "top words"],
    ]);
    expect(queue.takeText(scopeKey("c1", "p1"))).toBeNull();
    expect(queue.takeText(SCOPE)).toBe("top words");
    expect(queue.takeText(SCOPE)).toBeNull();
    stop();
  });

  it("stays with a finished item", async () => {
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)], "sent with it");
    await vi.advanceTimersByTimeAsync(LAND_AFTER_MS);
    queue.dismiss(only().id);
    expect(queue.takeText(SCOPE)).toBeNull();
  });
});

describe("listeners", () => {
  it("hear every change and the version moves with it", async () => {
    const heard = vi.fn();
    const stop = queue.subscribe(heard);
    const v0 = queue.version;
    queue.start(api, "c1", null, [fileOf("deck.pdf", 10)]);
    await settle();
    expect(heard.mock.calls.length).toBeGreaterThan(2);
    expect(queue.version).toBe(v0 + heard.mock.calls.length);
    stop();
    await vi.advanceTimersByTimeAsync(LAND_AFTER_MS + REMOVE_AFTER_MS);
    expect(queue.version).toBeGreaterThan(v0 + heard.mock.calls.length);
  });
});
