import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "./api";
import { ChatSocket, type StreamSocket } from "./chatSocket";
import { deferred } from "./testing/deferred";

const ENV = { name: "dev", wsBase: "ws://localhost:4100", siteOrigin: "http://localhost:4100" };

class FakeSocket implements StreamSocket {
  readyState = 0;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onclose: ((event: unknown) => void) | null = null;
  sent: string[] = [];
  closed = false;
  constructor(readonly url: string) {}
  open() {
    this.readyState = 1;
  }
  receive(data: unknown) {
    this.onmessage?.({ data });
  }
  frame(value: unknown) {
    this.receive(JSON.stringify(value));
  }
  send(text: string) {
    this.sent.push(text);
  }
  close() {
    this.closed = true;
    this.readyState = 3;
  }
  /** The peer goes away. */
  drop() {
    this.readyState = 3;
    this.onclose?.({});
  }
}

type TicketAnswer = () => Promise<{ ticket: string }>;

function setup({ ticket, random = () => 0 }: { ticket?: TicketAnswer; random?: () => number } = {}) {
  let n = 0;
  const sockets: FakeSocket[] = [];
  const ticketTimes: number[] = [];
  const tickets = vi.fn(() => {
    ticketTimes.push(Date.now());
    return ticket ? ticket() : Promise.resolve({ ticket: `t${++n}` });
  });
  const socket = new ChatSocket(
    { ticket: tickets },
    {
      environment: async () => ENV,
      openSocket: (url) => {
        const s = new FakeSocket(url);
        sockets.push(s);
        return s;
      },
      random,
    },
  );
  const frames: unknown[] = [];
  const statuses: boolean[] = [];
  socket.on((f) => frames.push(f));
  socket.onStatus((s) => statuses.push(s));
  const onReconnect = vi.fn();
  const onRefused = vi.fn();
  socket.onReconnect = onReconnect;
  socket.onRefused = onRefused;
  const last = () => sockets[sockets.length - 1];
  return { socket, sockets, tickets, ticketTimes, frames, statuses, onReconnect, onRefused, last };
}

const settle = () => vi.advanceTimersByTimeAsync(0);
const pass = (ms: number) => vi.advanceTimersByTimeAsync(ms);

/** Connects and opens the first socket with its "ready". */
async function connected(opts: Parameters<typeof setup>[0] = {}) {
  const t = setup(opts);
  t.socket.connect();
  await settle();
  t.last().open();
  t.last().frame({ type: "ready", online: ["u1"] });
  return t;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("ChatSocket dialling", () => {
  it("fetches a fresh ticket for every attempt and puts it in the URL exactly as received", async () => {
    const answers = ["a b%2F+=", "second"];
    const t = setup({ ticket: async () => ({ ticket: answers.shift()! }) });
    t.socket.connect();
    await settle();
    expect(t.sockets.map((s) => s.url)).toEqual(["ws://localhost:4100/api/chat/ws?ticket=a b%2F+="]);
    t.last().drop();
    await pass(1000);
    expect(t.tickets).toHaveBeenCalledTimes(2);
    expect(t.last().url).toBe("ws://localhost:4100/api/chat/ws?ticket=second");
  });

  it.each<[string, number]>([
    ["jitter 0", 0],
    ["jitter 0.5 s", 1],
  ])("backs off 1, 2, 4, 8, then 15 s (%s) and a \"ready\" resets the spacing", async (_, random) => {
    const jitter = random * 500;
    let fail = true;
    const t = setup({
      random: () => random,
      ticket: async () => {
        if (fail) throw new ApiError(0, "Could not reach Torvane.");
        return { ticket: "t" };
      },
    });
    t.socket.connect();
    await settle();
    for (const wait of [1000, 2000, 4000, 8000, 15000, 15000, 15000]) {
      const before = t.tickets.mock.calls.length;
      await pass(wait + jitter - 1);
      expect(t.tickets).toHaveBeenCalledTimes(before);
      await pass(1);
      expect(t.tickets).toHaveBeenCalledTimes(before + 1);
    }
    fail = false;
    await pass(15000 + jitter);
    t.last().open();
    t.last().frame({ type: "ready", online: [] });
    t.last().drop();
    const dropped = Date.now();
    await pass(1000 + jitter);
    expect(t.ticketTimes[t.ticketTimes.length - 1] - dropped).toBe(1000 + jitter);
  });

  it.each<[string, () => Promise<{ ticket: string }>, string | null]>([
    ["a 403 with a code", () => Promise.reject(new ApiError(403, "Not yours.", "NOT_MEMBER")), "NOT_MEMBER"],
    ["a 403 without a code", () => Promise.reject(new ApiError(403, "Not yours.")), "forbidden"],
    ["a 503", () => Promise.reject(new ApiError(503, "Down")), null],
    ["status 0", () => Promise.reject(new ApiError(0, "Could not reach Torvane.")), null],
    ["an answer without a ticket", () => Promise.resolve({} as { ticket: string }), null],
  ])("a ticket that fails with %s", async (_, answer, refused) => {
    const t = setup({ ticket: answer });
    t.socket.connect();
    await settle();
    await pass(60_000);
    if (refused) {
      expect(t.onRefused).toHaveBeenCalledExactlyOnceWith(refused);
      expect(t.tickets).toHaveBeenCalledTimes(1);
      // Refused is final.
      t.socket.tickle();
      t.socket.connect();
      await pass(60_000);
      expect(t.tickets).toHaveBeenCalledTimes(1);
    } else {
      expect(t.onRefused).not.toHaveBeenCalled();
      expect(t.tickets.mock.calls.length).toBeGreaterThan(4);
    }
    expect(t.sockets).toHaveLength(0);
  });

  it("retries when the socket cannot even be constructed or the environment fails", async () => {
    let throwOnOpen = true;
    let envFails = true;
    const tickets = vi.fn(async () => ({ ticket: "t" }));
    const socket = new ChatSocket(
      { ticket: tickets },
      {
        environment: async () => {
          if (envFails) {
            envFails = false;
            throw "no environment";
          }
          return ENV;
        },
        openSocket: (url) => {
          if (throwOnOpen) {
            throwOnOpen = false;
            throw new DOMException("blocked", "SecurityError");
          }
          return new FakeSocket(url);
        },
        random: () => 0,
      },
    );
    socket.connect();
    await settle();
    await pass(1000);
    await pass(2000);
    expect(tickets).toHaveBeenCalledTimes(3);
  });
});

describe("ChatSocket frames", () => {
  type Expect = { passed: boolean; pong?: boolean; status?: boolean[]; reconnect?: number; refused?: string };
  it.each<[string, unknown, Expect]>([
    ["ping", '{"type":"ping"}', { passed: false, pong: true }],
    ["a first ready", '{"type":"ready","online":["u2"]}', { passed: true, status: [true] }],
    ["access", '{"type":"access","reason":"removed"}', { passed: true, refused: "removed" }],
    ["access without a reason", '{"type":"access"}', { passed: true, refused: "forbidden" }],
    ["chat.message", '{"type":"chat.message","message":{},"notify":true}', { passed: true }],
    ["text that is not JSON", "{oops", { passed: false }],
    ["JSON that is no frame", '[{"type":"ready"}]', { passed: false }],
    ["a frame without a text type", '{"type":5}', { passed: false }],
    ["a binary frame", new ArrayBuffer(4), { passed: false }],
    ["a frame far too long", JSON.stringify({ type: "chat.read", pad: "x".repeat(4 * 1024 * 1024) }), { passed: false }],
  ])("%s", async (_, data, expected) => {
    const t = setup();
    t.socket.connect();
    await settle();
    const ws = t.last();
    ws.open();
    await pass(30_000);
    ws.receive(data);
    expect(t.frames).toHaveLength(expected.passed ? 1 : 0);
    expect(ws.sent).toEqual(expected.pong ? ['{"type":"pong"}'] : []);
    expect(t.statuses).toEqual(expected.status ?? []);
    expect(t.onReconnect).toHaveBeenCalledTimes(expected.reconnect ?? 0);
    if (expected.refused) expect(t.onRefused).toHaveBeenCalledExactlyOnceWith(expected.refused);
    else expect(t.onRefused).not.toHaveBeenCalled();
    // Whatever arrived counts as heard: a tickle 30 s later keeps the socket.
    await pass(30_000);
    t.socket.tickle();
    expect(t.tickets).toHaveBeenCalledTimes(1);
  });

  it("answers a ping before any ready, and calls onReconnect only from the second ready", async () => {
    const t = setup();
    t.socket.connect();
    await settle();
    t.last().open();
    t.last().frame({ type: "ping" });
    expect(t.last().sent).toEqual(['{"type":"pong"}']);
    t.last().frame({ type: "ready", online: [] });
    expect(t.onReconnect).not.toHaveBeenCalled();
    t.last().drop();
    expect(t.statuses).toEqual([true, false]);
    await pass(1000);
    t.last().open();
    t.last().frame({ type: "ready", online: [] });
    expect(t.onReconnect).toHaveBeenCalledTimes(1);
    expect(t.statuses).toEqual([true, false, true]);
    expect(t.frames).toHaveLength(2);
  });

  it("after access nothing reconnects when the service closes the socket", async () => {
    const t = await connected();
    t.last().frame({ type: "access", reason: "removed" });
    t.last().drop();
    await pass(120_000);
    expect(t.tickets).toHaveBeenCalledTimes(1);
    expect(t.statuses).toEqual([true, false]);
  });

  it("one listener that throws does not keep the frame from the others", async () => {
    const t = setup();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    t.socket.on(() => {
      throw new Error("boom");
    });
    const after = vi.fn();
    t.socket.on(after);
    t.socket.connect();
    await settle();
    t.last().open();
    t.last().frame({ type: "chat.read", channelId: "c1" });
    expect(after).toHaveBeenCalledTimes(1);
    expect(t.frames).toHaveLength(1);
    error.mockRestore();
  });

  it("a removed listener hears nothing more", async () => {
    const t = setup();
    const heard = vi.fn();
    const off = t.socket.on(heard);
    t.socket.connect();
    await settle();
    t.last().open();
    off();
    t.last().frame({ type: "chat.read", channelId: "c1" });
    expect(heard).not.toHaveBeenCalled();
  });
});

describe("ChatSocket silence", () => {
  // The watchdog looks every 15 s from connect; these last frames put a
  // look at 90 s after connecting the given time after the last frame.
  it.each<[string, number, number]>([
    ["74.9 s: kept at that look, dropped at the next", 74_900, 105_000],
    ["75.1 s: dropped at that look", 75_100, 90_000],
    ["90 s: kept at 75 s exactly, dropped at 90 s", 90_000, 90_000],
  ])("a silence of %s", async (_, silence, droppedAt) => {
    const t = setup();
    t.socket.connect();
    await settle();
    t.last().open();
    const lastFrame = 90_000 - silence;
    await pass(lastFrame);
    t.last().frame({ type: "ready", online: [] });
    await pass(droppedAt - lastFrame - 1);
    expect(t.statuses).toEqual([true]);
    await pass(1);
    expect(t.statuses).toEqual([true, false]);
    expect(t.sockets[0].closed).toBe(true);
    // Redialled after the back-off.
    await pass(1000);
    expect(t.tickets).toHaveBeenCalledTimes(2);
  });
});

describe("ChatSocket tickle", () => {
  it.each<[string, number, boolean]>([
    ["heard 10 s ago keeps the socket", 10_000, false],
    ["heard 50 s ago redials at once", 50_000, true],
  ])("an open socket %s", async (_, since, redials) => {
    const t = await connected();
    await pass(since);
    t.socket.tickle();
    await settle();
    expect(t.tickets).toHaveBeenCalledTimes(redials ? 2 : 1);
    expect(t.sockets[0].closed).toBe(redials);
    expect(t.statuses).toEqual(redials ? [true, false] : [true]);
  });

  it("does nothing while the socket is still connecting", async () => {
    const t = setup();
    t.socket.connect();
    await settle();
    await pass(60_000);
    t.socket.tickle();
    await settle();
    expect(t.tickets).toHaveBeenCalledTimes(1);
  });

  it("while a retry waits, dials at once, resets the attempts and leaves one retry pending at most", async () => {
    let fail = true;
    const t = setup({
      ticket: async () => {
        if (fail) throw new ApiError(503, "Down");
        return { ticket: "t" };
      },
    });
    t.socket.connect();
    await settle();
    await pass(1000 + 2000 + 4000); // three retries: the next one waits 8 s
    expect(t.tickets).toHaveBeenCalledTimes(4);
    t.socket.tickle();
    await settle();
    expect(t.tickets).toHaveBeenCalledTimes(5);
    // That dial failed too; the spacing starts again at 1 s, and the old 8 s retry is gone.
    await pass(999);
    expect(t.tickets).toHaveBeenCalledTimes(5);
    await pass(1);
    expect(t.tickets).toHaveBeenCalledTimes(6);
    fail = false;
    await pass(2000);
    expect(t.sockets).toHaveLength(1);
  });

  it("does nothing once closed or refused", async () => {
    const closed = await connected();
    closed.socket.close();
    await pass(60_000);
    closed.socket.tickle();
    await settle();
    expect(closed.tickets).toHaveBeenCalledTimes(1);

    const refused = await connected();
    refused.last().frame({ type: "access", reason: "gone" });
    await pass(60_000);
    refused.socket.tickle();
    await settle();
    expect(refused.tickets).toHaveBeenCalledTimes(1);
  });
});

describe("ChatSocket sockets that are not current", () => {
  it("a dial superseded while it waits for its ticket opens no socket; close leaves none open", async () => {
    const first = deferred<{ ticket: string }>();
    const second = deferred<{ ticket: string }>();
    const answers = [first, second];
    const t = setup({ ticket: () => answers.shift()!.promise });
    t.socket.connect();
    await settle();
    t.socket.tickle(); // nothing current yet: a second dial starts
    second.resolve({ ticket: "two" });
    await settle();
    first.resolve({ ticket: "one" });
    await settle();
    expect(t.sockets.map((s) => s.url)).toEqual(["ws://localhost:4100/api/chat/ws?ticket=two"]);
    t.socket.close();
    expect(t.sockets.every((s) => s.closed)).toBe(true);
  });

  it("after close, a late ticket opens no socket", async () => {
    const late = deferred<{ ticket: string }>();
    const t = setup({ ticket: () => late.promise });
    t.socket.connect();
    await settle();
    t.socket.close();
    late.resolve({ ticket: "t" });
    await pass(60_000);
    expect(t.sockets).toHaveLength(0);
  });

  it("a replaced socket's late frames and close change nothing", async () => {
    const t = await connected();
    await pass(50_000);
    t.socket.tickle();
    await settle();
    const [old, current] = t.sockets;
    current.open();
    old.frame({ type: "chat.read", channelId: "c1" });
    old.drop();
    expect(t.frames).toHaveLength(1); // the first ready only
    expect(t.statuses).toEqual([true, false]);
    await pass(5000);
    expect(t.tickets).toHaveBeenCalledTimes(2);
  });

  it("close forgets the socket and stops the watchdog: nothing redials", async () => {
    const t = await connected();
    t.socket.close();
    expect(t.sockets[0].closed).toBe(true);
    t.sockets[0].drop();
    await pass(200_000);
    expect(t.tickets).toHaveBeenCalledTimes(1);
    expect(t.statuses).toEqual([true]);
  });
});

describe("ChatSocket send", () => {
  it("sends only on an open current socket and drops the frame otherwise", async () => {
    const t = setup();
    expect(t.socket.send({ type: "read", channelId: "c1" })).toBe(false);
    t.socket.connect();
    await settle();
    // Still connecting: the caller learns that it was dropped.
    expect(t.socket.send({ type: "read", channelId: "c1" })).toBe(false);
    t.last().open();
    expect(t.socket.send({ type: "typing", channelId: "c1", threadId: null })).toBe(true);
    expect(t.last().sent).toEqual(['{"type":"typing","channelId":"c1","threadId":null}']);
    t.socket.close();
    expect(t.socket.send({ type: "read", channelId: "c1" })).toBe(false);
    expect(t.sockets[0].sent).toHaveLength(1);
  });
});
