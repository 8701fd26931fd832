import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../core/api";
import type { ChatAction } from "../../core/chatActions";
import type { LocalCache } from "../../core/localCache";
import { Outbox } from "../../core/outbox";
import type { ScheduledMessage } from "../../core/records";
import { aMessage, aScheduled } from "../../core/testing/builders";
import { sendNow, sendNowClientId } from "./sendNow";

const NOW = Date.parse("2026-01-05T10:00:00Z");
const AHEAD = "2026-01-05T11:00:00.000Z";
const PAST = "2026-01-05T09:00:00.000Z";
const lost = () => new ApiError(0, "Could not reach Torvane.");

/**
 * A service with one scheduled list: unschedule and scheduled answer from
 * it unless a step says otherwise, and every sent message is counted.
 */
function service(entries: ScheduledMessage[]) {
  const list = new Map(entries.map((e) => [e.id, e]));
  const sent: Array<{ body: string; clientId: string }> = [];
  const api = {
    unschedule: vi.fn(async (id: string) => {
      if (!list.delete(id)) throw new ApiError(404, "Not found.");
    }),
    scheduled: vi.fn(async () => [...list.values()]),
    send: vi.fn(async (channelId: string, body: string, _threadId?: string | null, clientId?: string) => {
      if (!sent.some((s) => s.clientId === clientId)) sent.push({ body, clientId: clientId! });
      return aMessage({ id: `m-${clientId}`, channelId, body, clientId, senderId: "u1" });
    }),
  };
  const actions: ChatAction[] = [];
  const outbox = new Outbox({ events: new EventTarget() });
  const cache = { outbox: async () => [], saveOutbox: async () => {} } as unknown as LocalCache;
  outbox.bind({ api, dispatch: (a) => actions.push(a), cache });
  const deps = {
    api,
    now: () => NOW,
    send: (e: ScheduledMessage, clientId: string) =>
      outbox.send({ channelId: e.channelId, threadId: e.threadId, body: e.body, clientId, me: { userId: "u1", name: "Ana", image: null } }),
  };
  return { api, list, sent, deps, actions };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

describe("Send now", () => {
  it("takes the entry off the clock, then sends it once under the entry's own client id", async () => {
    const s = service([aScheduled({ id: "s1", sendAt: AHEAD, body: "hello" })]);
    await expect(sendNow(aScheduled({ id: "s1", sendAt: AHEAD, body: "hello" }), s.deps)).resolves.toEqual({ kind: "sent" });
    await settle();
    expect(s.api.unschedule.mock.invocationCallOrder[0]).toBeLessThan(s.api.send.mock.invocationCallOrder[0]);
    expect(s.sent).toEqual([{ body: "hello", clientId: sendNowClientId({ id: "s1" }) }]);
    expect(s.list.size).toBe(0);
  });

  it("sends nothing when the service no longer holds the entry (404)", async () => {
    const s = service([]);
    await expect(sendNow(aScheduled({ id: "s1", sendAt: AHEAD }), s.deps)).resolves.toEqual({ kind: "gone" });
    await settle();
    expect(s.api.send).not.toHaveBeenCalled();
  });

  it.each([
    ["the delete went through and the time lay ahead: sent", AHEAD, null, true, "sent"],
    ["the entry is gone once its time had come: the clock sent it", PAST, null, true, "gone"],
    ["a failed entry that is gone: the clock does not retry it, so sent", PAST, PAST, true, "sent"],
    ["the delete never arrived: the entry stays, nothing sent", AHEAD, null, false, "failed"],
  ] as const)("an unanswered delete, %s", async (_, sendAt, failedAt, deleteArrives, kind) => {
    const entry = aScheduled({ id: "s1", sendAt, failedAt });
    const s = service([entry]);
    s.api.unschedule.mockImplementationOnce(async (id: string) => {
      if (deleteArrives) s.list.delete(id);
      throw lost();
    });
    const outcome = await sendNow(entry, s.deps);
    await settle();
    expect(outcome.kind).toBe(kind);
    expect(s.api.scheduled).toHaveBeenCalledTimes(1);
    expect(s.sent).toHaveLength(kind === "sent" ? 1 : 0);
  });

  it("an unanswered delete whose reload fails too sends nothing", async () => {
    const s = service([aScheduled({ id: "s1", sendAt: AHEAD })]);
    s.api.unschedule.mockRejectedValueOnce(lost());
    s.api.scheduled.mockRejectedValueOnce(lost());
    await expect(sendNow(aScheduled({ id: "s1", sendAt: AHEAD }), s.deps)).resolves.toMatchObject({ kind: "failed" });
    expect(s.api.send).not.toHaveBeenCalled();
  });

  it("a refused delete (not 404) sends nothing and passes the failure on", async () => {
    const s = service([aScheduled({ id: "s1", sendAt: AHEAD })]);
    const refusal = new ApiError(403, "Not yours.");
    s.api.unschedule.mockRejectedValueOnce(refusal);
    await expect(sendNow(aScheduled({ id: "s1", sendAt: AHEAD }), s.deps)).resolves.toEqual({ kind: "failed", failure: refusal });
    expect(s.api.send).not.toHaveBeenCalled();
  });

  it("a send whose answer was lost is retried with the same client id: one message", async () => {
    const s = service([aScheduled({ id: "s1", sendAt: AHEAD })]);
    const real = s.api.send.getMockImplementation()!;
    s.api.send.mockImplementationOnce(async (...args: Parameters<typeof real>) => {
      await real(...args);
      throw lost();
    });
    await sendNow(aScheduled({ id: "s1", sendAt: AHEAD }), s.deps);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(s.api.send).toHaveBeenCalledTimes(2);
    expect(new Set(s.api.send.mock.calls.map((c) => c[3]))).toEqual(new Set([sendNowClientId({ id: "s1" })]));
    expect(s.sent).toHaveLength(1);
  });

  it("handing the same entry over twice queues one message", async () => {
    const s = service([]);
    const entry = aScheduled({ id: "s1", sendAt: AHEAD });
    s.deps.send(entry, sendNowClientId(entry));
    s.deps.send(entry, sendNowClientId(entry));
    await settle();
    expect(s.api.send).toHaveBeenCalledTimes(1);
    const pending = s.actions.flatMap((a) => (a.type === "pending" ? [a.message.clientId] : []));
    expect(new Set(pending)).toEqual(new Set(["c_sched_s1"]));
  });

  it("client ids stay within what the service takes, whatever the entry id holds", () => {
    expect(sendNowClientId({ id: "s1" })).toBe("c_sched_s1");
    const odd = sendNowClientId({ id: "../x y" + "z".repeat(200) });
    expect(odd).toMatch(/^c_sched_[A-Za-z0-9_-]+$/);
    expect(odd.length).toBeLessThanOrEqual(64);
  });
});
