import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "./api";
import type { ChatAction } from "./chatActions";
import type { LocalCache, OutboxEntry } from "./localCache";
import { newClientId, Outbox, RETRY_DELAYS } from "./outbox";
import type { Message } from "./records";
import { aMessage } from "./testing/builders";
import { deferred } from "./testing/deferred";

const ME = { userId: "u1", name: "Ana Ito", image: null };

/** A cache that keeps the outbox in memory; its read can be held back. */
class FakeCache {
  stored: OutboxEntry[] | undefined;
  saves: OutboxEntry[][] = [];
  private held: ReturnType<typeof deferred<void>> | null = null;
  constructor(stored?: OutboxEntry[]) {
    this.stored = stored;
  }
  holdRead() {
    this.held = deferred<void>();
    return () => this.held!.resolve();
  }
  async outbox() {
    if (this.held) await this.held.promise;
    return this.stored ? structuredClone(this.stored) : undefined;
  }
  async saveOutbox(list: readonly OutboxEntry[]) {
    this.stored = structuredClone([...list]);
    this.saves.push(this.stored);
  }
  get cache() {
    return this as unknown as LocalCache;
  }
}

type Answer = (channelId: string, body: string, threadId: string | null, clientId: string) => Promise<Message>;

function setup({ stored, answer }: { stored?: OutboxEntry[]; answer?: Answer } = {}) {
  const events = new EventTarget();
  let n = 0;
  const box = new Outbox({ makeClientId: () => `c_${++n}`, events });
  const cache = new FakeCache(stored);
  const actions: ChatAction[] = [];
  const sends: Array<{ at: number; body: string; clientId: string; threadId: string | null }> = [];
  const reply: Answer = answer ?? (async (channelId, body, threadId, clientId) => aMessage({ id: `m-${clientId}`, channelId, body, threadId, clientId, senderId: "u1" }));
  const api = {
    send: vi.fn((channelId: string, body: string, threadId?: string | null, clientId?: string) => {
      sends.push({ at: Date.now(), body, clientId: clientId!, threadId: threadId ?? null });
      return reply(channelId, body, threadId ?? null, clientId!);
    }),
  };
  const dispatch = (a: ChatAction) => actions.push(a);
  box.bind({ api, dispatch, cache: cache.cache });
  const online = () => events.dispatchEvent(new Event("online"));
  const pendingOf = (clientId: string) =>
    actions.filter((a): a is Extract<ChatAction, { type: "pending" }> => a.type === "pending" && a.message.clientId === clientId).map((a) => a.message);
  return { box, cache, actions, sends, api, dispatch, online, pendingOf };
}

const settle = () => vi.advanceTimersByTimeAsync(0);
const failWith = (failure: unknown): Answer => () => Promise.reject(failure);

const stored = (clientId: string, over: Partial<OutboxEntry> = {}): OutboxEntry => ({
  clientId,
  channelId: "c1",
  threadId: null,
  body: `text ${clientId}`,
  copy: aMessage({ id: clientId, clientId, body: `text ${clientId}`, senderId: "u1", pending: "sending" }),
  failed: false,
  ...over,
});

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("Outbox sending", () => {
  it("makes client ids of \"c_\" and 32 hex digits", () => {
    const made = new Set(Array.from({ length: 20 }, newClientId));
    expect(made.size).toBe(20);
    for (const id of made) expect(id).toMatch(/^c_[0-9a-f]{32}$/);
  });

  it("shows the message at once, keeps it stored until sent, then upserts the answer", async () => {
    const t = setup({ answer: async (channelId, body) => aMessage({ id: "m1", channelId, body, senderId: "u1" }) });
    await settle();
    const clientId = t.box.send({ channelId: "c1", threadId: "p1", body: "hello", me: ME });
    expect(clientId).toBe("c_1");
    const [copy] = t.pendingOf("c_1");
    expect(copy).toMatchObject({
      id: "c_1",
      clientId: "c_1",
      channelId: "c1",
      threadId: "p1",
      body: "hello",
      senderId: "u1",
      sender: ME,
      kind: "text",
      pending: "sending",
      reactions: [],
      deleted: false,
    });
    expect(t.cache.saves[0]).toEqual([{ clientId: "c_1", channelId: "c1", threadId: "p1", body: "hello", copy, failed: false }]);
    await settle();
    expect(t.sends).toEqual([{ at: Date.now(), body: "hello", clientId: "c_1", threadId: "p1" }]);
    const upsert = t.actions.find((a) => a.type === "upsert");
    expect(upsert).toMatchObject({ message: { id: "m1", clientId: "c_1" } });
    expect(t.cache.stored).toEqual([]);
  });

  it("sends each scope strictly in order, even through retries, while other scopes go on", async () => {
    let firstTries = 0;
    const t = setup({
      answer: async (channelId, body, threadId, clientId) => {
        if (body === "one" && ++firstTries < 3) throw new ApiError(503, "Down");
        return aMessage({ id: `m-${clientId}`, channelId, body, threadId, clientId });
      },
    });
    await settle();
    t.box.send({ channelId: "c1", body: "one", me: ME });
    t.box.send({ channelId: "c1", body: "two", me: ME });
    t.box.send({ channelId: "c2", body: "elsewhere", me: ME });
    t.box.send({ channelId: "c1", body: "three", me: ME });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(t.sends.map((s) => s.body)).toEqual(["one", "elsewhere", "one", "one", "two", "three"]);
    expect(t.sends[3].at - t.sends[2].at).toBe(RETRY_DELAYS[1]);
  });

  it.each<[string, unknown, "retried" | "failed" | "queued", string?]>([
    ["400 with a message", new ApiError(400, "Write something first.", "BAD"), "failed", "Write something first."],
    ["400 without a message", new ApiError(400, ""), "failed", "Not sent."],
    ["401", new ApiError(401, "Sign in again."), "queued"],
    ["404", new ApiError(404, "That conversation does not exist."), "failed", "That conversation does not exist."],
    ["408", new ApiError(408, "Too slow"), "retried"],
    ["429", new ApiError(429, "Slow down"), "retried"],
    ["503", new ApiError(503, "Down"), "retried"],
    ["status 0", new ApiError(0, "Could not reach Torvane."), "retried"],
    ["a failure that is no ApiError", new TypeError("fetch failed"), "retried"],
    ["a failure that is no error at all", "gone", "retried"],
  ])("a send that fails with %s", async (_, failure, outcome, text) => {
    const t = setup({ answer: failWith(failure) });
    await settle();
    t.box.send({ channelId: "c1", body: "hello", me: ME });
    await settle();
    if (outcome === "retried") {
      // Six more attempts after 0.8, 2, 4, 8, 15 and 30 s, then it fails.
      for (const wait of RETRY_DELAYS) {
        const before = t.sends.length;
        await vi.advanceTimersByTimeAsync(wait - 1);
        expect(t.sends).toHaveLength(before);
        await vi.advanceTimersByTimeAsync(1);
        expect(t.sends).toHaveLength(before + 1);
      }
      expect(t.sends).toHaveLength(7);
      text = "Couldn't reach Torvane.";
    }
    await vi.advanceTimersByTimeAsync(120_000);
    const last = t.pendingOf("c_1").at(-1)!;
    if (outcome === "queued") {
      // Signed out: not failed, still stored, and its scope stops.
      expect(t.sends).toHaveLength(1);
      expect(last.pending).toBe("sending");
      expect(t.cache.stored).toMatchObject([{ clientId: "c_1", failed: false }]);
      t.box.send({ channelId: "c1", body: "after", me: ME });
      await vi.advanceTimersByTimeAsync(60_000);
      expect(t.sends).toHaveLength(1);
      return;
    }
    expect(last).toMatchObject({ pending: "failed", error: text });
    expect(t.cache.stored).toMatchObject([{ clientId: "c_1", failed: true, error: text }]);
    expect(t.sends.length).toBe(outcome === "failed" ? 1 : 7);
  });

  it("\"online\" wakes every waiting scope at once", async () => {
    let down = true;
    const t = setup({
      answer: async (channelId, body, threadId, clientId) => {
        if (down) throw new ApiError(0, "Could not reach Torvane.");
        return aMessage({ id: `m-${clientId}`, channelId, body, threadId, clientId });
      },
    });
    await settle();
    t.box.send({ channelId: "c1", body: "a", me: ME });
    t.box.send({ channelId: "c2", body: "b", me: ME });
    await vi.advanceTimersByTimeAsync(800 + 2000 + 4000 + 8000 + 15000 + 1000); // inside the 30 s waits
    expect(t.sends).toHaveLength(12);
    down = false;
    t.online();
    await settle();
    expect(t.sends).toHaveLength(14);
    expect(t.cache.stored).toEqual([]);
  });

  it("persists queued entries by scope and queue order, then the failed ones", async () => {
    const t = setup({
      answer: async (_c, body) => {
        if (body === "bad") throw new ApiError(400, "No.");
        return new Promise<Message>(() => {});
      },
    });
    await settle();
    t.box.send({ channelId: "c1", body: "bad", me: ME });
    t.box.send({ channelId: "c2", body: "x1", me: ME });
    t.box.send({ channelId: "c1", body: "y1", me: ME });
    t.box.send({ channelId: "c2", body: "x2", me: ME });
    await settle();
    expect(t.cache.stored!.map((e) => [e.body, e.failed])).toEqual([
      ["y1", false],
      ["x1", false],
      ["x2", false],
      ["bad", true],
    ]);
  });

  it("retry queues a failed message at the end of its scope; discard forgets it", async () => {
    let refuse = true;
    const t = setup({
      answer: async (channelId, body, threadId, clientId) => {
        if (refuse) throw new ApiError(400, "No.");
        return aMessage({ id: `m-${clientId}`, channelId, body, threadId, clientId });
      },
    });
    await settle();
    t.box.send({ channelId: "c1", threadId: "p", body: "one", me: ME });
    t.box.send({ channelId: "c1", threadId: "p", body: "two", me: ME });
    await settle();
    const [one, two] = [t.pendingOf("c_1").at(-1)!, t.pendingOf("c_2").at(-1)!];
    expect([one.pending, two.pending]).toEqual(["failed", "failed"]);
    refuse = false;
    t.box.retry(one);
    t.box.retry(one); // a second click finds nothing left to retry
    t.box.retry({ ...two, clientId: undefined });
    await settle();
    expect(t.sends.map((s) => [s.body, s.threadId])).toEqual([
      ["one", "p"],
      ["two", "p"],
      ["one", "p"],
    ]);
    expect(t.pendingOf("c_1").at(-2)).toMatchObject({ pending: "sending" });
    expect(t.pendingOf("c_1").at(-2)).not.toHaveProperty("error");
    t.box.discard(two);
    expect(t.actions.at(-1)).toEqual({ type: "unpend", clientId: "c_2" });
    expect(t.cache.stored).toEqual([]);
  });
});

describe("Outbox resuming when the connection is back", () => {
  /** Unreachable while `down.on`; "refused" is refused by the service. */
  function flaky() {
    const down = { on: true };
    const t = setup({
      answer: async (channelId, body, threadId, clientId) => {
        if (body === "refused") throw new ApiError(400, "No.");
        if (down.on) throw new ApiError(0, "Could not reach Torvane.");
        return aMessage({ id: `m-${clientId}`, channelId, body, threadId, clientId, senderId: "u1" });
      },
    });
    const sentAfter = (from: number) => t.sends.slice(from).map((s) => s.body);
    return { t, down, sentAfter };
  }

  /** One written, then two and three while it still tries, until it fails: all within the cut. */
  async function cutOff(t: ReturnType<typeof setup>) {
    await settle();
    t.box.send({ channelId: "c1", body: "one", me: ME });
    await vi.advanceTimersByTimeAsync(10_000);
    t.box.send({ channelId: "c1", body: "two", me: ME });
    await vi.advanceTimersByTimeAsync(10_000);
    t.box.send({ channelId: "c1", body: "three", me: ME });
    await vi.advanceTimersByTimeAsync(60_000);
  }

  it("a message that could not go holds the ones written after it, however soon the service answers", async () => {
    const { t, down, sentAfter } = flaky();
    await cutOff(t);
    expect(t.pendingOf("c_1").at(-1)).toMatchObject({ pending: "failed", error: "Couldn't reach Torvane." });
    expect([t.pendingOf("c_2").at(-1)!.pending, t.pendingOf("c_3").at(-1)!.pending]).toEqual(["sending", "sending"]);
    expect(new Set(t.sends.map((s) => s.body))).toEqual(new Set(["one"]));
    // The service answers long before the stream is back: nothing jumps the queue.
    down.on = false;
    const before = t.sends.length;
    await vi.advanceTimersByTimeAsync(120_000);
    expect(sentAfter(before)).toEqual([]);
    // Another conversation is not held.
    t.box.send({ channelId: "c2", body: "elsewhere", me: ME });
    await settle();
    expect(sentAfter(before)).toEqual(["elsewhere"]);
    t.box.resume();
    await settle();
    expect(sentAfter(before)).toEqual(["elsewhere", "one", "two", "three"]);
    expect(t.cache.stored).toEqual([]);
    t.box.resume();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sentAfter(before)).toHaveLength(4);
  });

  it.each<[string, (t: ReturnType<typeof setup>) => void, string[]]>([
    ["the connection is back", (t) => t.box.resume(), ["one", "two", "three"]],
    ["the user sends it again", (t) => t.box.retry(t.pendingOf("c_1").at(-1)!), ["one", "two", "three"]],
    ["the user writes another after it", (t) => t.box.send({ channelId: "c1", body: "four", me: ME }), ["one", "two", "three", "four"]],
    ["the user discards it", (t) => t.box.discard(t.pendingOf("c_1").at(-1)!), ["two", "three"]],
  ])("the hold ends when %s", async (_, act, sent) => {
    const { t, down, sentAfter } = flaky();
    await cutOff(t);
    down.on = false;
    const before = t.sends.length;
    act(t);
    await settle();
    expect(sentAfter(before)).toEqual(sent);
    expect(t.cache.stored).toEqual([]);
  });

  it("a refused message holds nothing and stays failed when the rest goes again", async () => {
    const { t, down, sentAfter } = flaky();
    await settle();
    for (const body of ["one", "refused", "two"]) t.box.send({ channelId: "c1", body, me: ME });
    await vi.advanceTimersByTimeAsync(200_000);
    down.on = false;
    const before = t.sends.length;
    t.box.resume();
    await settle();
    expect(sentAfter(before)).toEqual(["one", "refused", "two"]);
    expect(t.pendingOf("c_2").at(-1)).toMatchObject({ pending: "failed", error: "No." });
    expect(t.actions.filter((a) => a.type === "upsert").map((a) => (a as { message: Message }).message.clientId)).toEqual(["c_1", "c_3"]);
    expect(t.cache.stored!.map((e) => [e.body, e.failed])).toEqual([["refused", true]]);
  });

  it("after a restart the one that could not go shows first and still holds the others until the connection is back", async () => {
    const at = (s: number) => new Date(Date.UTC(2026, 0, 5, 9, 0, s)).toISOString();
    const entry = (clientId: string, s: number, over: Partial<OutboxEntry> = {}) =>
      stored(clientId, { ...over, copy: { ...stored(clientId).copy, createdAt: at(s) } });
    // As an outbox stores them: the queued ones first, then the failed one.
    const t = setup({
      stored: [entry("c_two", 20), entry("c_three", 30), entry("c_one", 10, { failed: true, error: "Couldn't reach Torvane." })],
    });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.sends).toEqual([]);
    const shown = t.actions.filter((a) => a.type === "pending").map((a) => (a as { message: Message }).message);
    expect(shown.map((m) => [m.clientId, m.pending])).toEqual([
      ["c_one", "failed"],
      ["c_two", "sending"],
      ["c_three", "sending"],
    ]);
    t.box.resume();
    await settle();
    expect(t.sends.map((s) => s.clientId)).toEqual(["c_one", "c_two", "c_three"]);
  });

  it("puts a failed message back before a later one that still waits to try again", async () => {
    const { t, down, sentAfter } = flaky();
    await settle();
    t.box.send({ channelId: "c1", body: "one", me: ME });
    await vi.advanceTimersByTimeAsync(70_000);
    expect(t.pendingOf("c_1").at(-1)!.pending).toBe("failed");
    t.box.send({ channelId: "c1", body: "two", me: ME });
    await settle();
    const before = t.sends.length;
    down.on = false;
    t.box.resume();
    await settle();
    expect(sentAfter(before)).toEqual(["one", "two"]);
  });

  it("a connection back before the stored outbox was read resends its unreachable messages once it is", async () => {
    const t = setup({
      stored: [stored("c_old", { failed: true, error: "Couldn't reach Torvane." }), stored("c_no", { failed: true, error: "No." })],
    });
    // The binding of setup read the cache already; bind another one whose read is held.
    const cache = new FakeCache(t.cache.stored);
    const release = cache.holdRead();
    t.box.bind({ api: t.api, dispatch: t.dispatch, cache: cache.cache });
    t.box.resume();
    await settle();
    expect(t.sends).toEqual([]);
    release();
    await settle();
    expect(t.sends.map((s) => s.clientId)).toEqual(["c_old"]);
  });
});

describe("Outbox binding", () => {
  it("restores two queued and one failed message: two sending, one failed, and sends the two", async () => {
    const t = setup({
      stored: [stored("c_a"), stored("c_b", { channelId: "c2" }), stored("c_f", { failed: true, error: "No." })],
    });
    await settle();
    expect(t.pendingOf("c_a")[0].pending).toBe("sending");
    expect(t.pendingOf("c_b")[0].pending).toBe("sending");
    expect(t.pendingOf("c_f")).toEqual([expect.objectContaining({ pending: "failed", error: "No." })]);
    expect(t.sends.map((s) => s.clientId).sort()).toEqual(["c_a", "c_b"]);
    expect(t.cache.stored).toEqual([stored("c_f", { failed: true, error: "No." })]);
  });

  it("a message sent while the stored outbox is read waits behind the restored ones", async () => {
    const box = new Outbox({ makeClientId: () => "c_new", events: new EventTarget() });
    const cache = new FakeCache([stored("c_old")]);
    const release = cache.holdRead();
    const sends: string[] = [];
    const api = {
      send: vi.fn(async (channelId: string, body: string, threadId?: string | null, clientId?: string) => {
        sends.push(clientId!);
        return aMessage({ id: `m-${clientId}`, channelId, body, threadId: threadId ?? null, clientId });
      }),
    };
    box.bind({ api, dispatch: () => {}, cache: cache.cache });
    box.send({ channelId: "c1", body: "new", me: ME });
    await settle();
    expect(sends).toEqual([]);
    expect(cache.saves).toEqual([]);
    release();
    await settle();
    expect(sends).toEqual(["c_old", "c_new"]);
    expect(cache.saves[0].map((e) => e.clientId)).toEqual(["c_old", "c_new"]);
    expect(cache.stored).toEqual([]);
  });

  it("binding another workspace mid-wait: the old drain stops and sends nothing more", async () => {
    const t = setup({ answer: failWith(new ApiError(503, "Down")) });
    await settle();
    t.box.send({ channelId: "c1", body: "hello", me: ME });
    await settle();
    expect(t.sends).toHaveLength(1);
    const other = new FakeCache([stored("c_w2", { channelId: "w2c" })]);
    const api2 = {
      send: vi.fn((_c: string, _b: string, _t?: string | null, _id?: string) => new Promise<Message>(() => {})),
    };
    t.box.bind({ api: api2, dispatch: () => {}, cache: other.cache });
    t.online();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(t.sends).toHaveLength(1);
    expect(api2.send).toHaveBeenCalledTimes(1);
    expect(api2.send.mock.calls[0][3]).toBe("c_w2");
    // The first workspace keeps the message for when it is opened again.
    expect(t.cache.stored).toMatchObject([{ clientId: "c_1", failed: false }]);
  });

  it("an answer that comes after unbind is neither dispatched nor persisted; reopening resends it", async () => {
    const answer = deferred<Message>();
    const t = setup({ answer: () => answer.promise });
    await settle();
    t.box.send({ channelId: "c1", body: "hello", me: ME });
    await settle();
    const before = t.actions.length;
    t.box.unbind();
    answer.resolve(aMessage({ id: "m1", clientId: "c_1", senderId: "u1" }));
    await settle();
    expect(t.actions).toHaveLength(before);
    expect(t.cache.stored).toMatchObject([{ clientId: "c_1" }]);
    // Sending after unbind keeps nothing (the user is signing out).
    t.box.send({ channelId: "c1", body: "late", me: ME });
    expect(t.cache.stored).toHaveLength(1);

    const resent: string[] = [];
    const api = {
      send: vi.fn(async (channelId: string, body: string, threadId?: string | null, clientId?: string) => {
        resent.push(clientId!);
        return aMessage({ id: "m1", channelId, body, threadId: threadId ?? null, clientId });
      }),
    };
    t.box.bind({ api, dispatch: t.dispatch, cache: t.cache.cache });
    await settle();
    expect(resent).toEqual(["c_1"]);
    expect(t.cache.stored).toEqual([]);
  });

  it("binding the same cache again drains what waits", async () => {
    const t = setup({ answer: failWith(new ApiError(0, "offline")) });
    await settle();
    t.box.send({ channelId: "c1", body: "hello", me: ME });
    await settle();
    const api = { send: vi.fn(async () => aMessage({ id: "m1", clientId: "c_1" })) };
    t.box.bind({ api, dispatch: t.dispatch, cache: t.cache.cache });
    t.online();
    await settle();
    expect(api.send).toHaveBeenCalledTimes(1);
    expect(t.cache.stored).toEqual([]);
  });
});
