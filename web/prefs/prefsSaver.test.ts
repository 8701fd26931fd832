import { describe, expect, it } from "vitest";
import { apiFailure } from "../core/api";
import { initialChatState } from "../core/chatState";
import { ChatStore } from "../core/chatStore";
import type { Preferences } from "../core/records";
import { aWorkspace } from "../core/testing/builders";
import { PrefsSaver } from "./prefsSaver";

type Request = { body: Record<string, unknown>; kind: "patch" | "pause" | "focus"; processed?: Preferences; failure?: Error };

/**
 * A service that applies a request when the test says so and answers it when
 * the test says so, in any order; each answer is the whole record as it was
 * when that request was applied.
 */
function fakeService(start: Preferences) {
  let held: Preferences = structuredClone(start);
  const requests: Array<Request & { settle: { resolve: (r: Preferences) => void; reject: (e: unknown) => void } }> = [];
  const take = (kind: Request["kind"], body: Record<string, unknown>) =>
    new Promise<Preferences>((resolve, reject) => requests.push({ kind, body, settle: { resolve, reject } }));
  const api = {
    updatePreferences: (change: Record<string, Record<string, unknown>>) => take("patch", change),
    pause: (change: Record<string, unknown>) => take("pause", change),
    focus: (minutes: number | null) => take("focus", { minutes }),
  };
  const service = {
    api,
    requests,
    get held() {
      return held;
    },
    /** Applies request i now (or refuses it). */
    process(i: number, failure?: Error) {
      const r = requests[i];
      if (failure) {
        r.failure = failure;
        return;
      }
      if (r.kind === "patch") {
        const prefs = { ...held.prefs };
        for (const [section, fields] of Object.entries(r.body as Record<string, Record<string, unknown>>)) {
          prefs[section] = { ...prefs[section], ...fields };
        }
        held = { ...held, prefs };
      } else if (r.kind === "pause") {
        held = { ...held, pausedUntil: "minutes" in r.body ? "2026-01-01T01:00:00.000Z" : null };
      }
      r.processed = structuredClone(held);
    },
    /** Sends request i's answer. */
    async answer(i: number) {
      const r = requests[i];
      if (r.failure) r.settle.reject(r.failure);
      else r.settle.resolve(r.processed!);
      await flush();
    },
    async release(i: number, failure?: Error) {
      service.process(i, failure);
      await service.answer(i);
    },
  };
  return service;
}

async function flush() {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

const START: Preferences = {
  prefs: { messages: { enterSends: true }, navigation: { sort: "alpha" }, status: { away: false } },
  pausedUntil: null,
  focusUntil: null,
};

function setUp(start = START) {
  const service = fakeService(start);
  const store = new ChatStore({ ...initialChatState("u1", aWorkspace()), prefs: structuredClone(start) });
  const failures: string[] = [];
  const saver = new PrefsSaver({ api: service.api, getState: store.getState, dispatch: store.dispatch, onFailure: (m) => failures.push(m) });
  const screen = () => store.state.prefs!;
  return { service, store, saver, failures, screen };
}

describe("saving preferences", () => {
  it("sends one PATCH naming only the changed fields and shows the change at once", async () => {
    const { service, saver, screen } = setUp();
    const done = saver.set({ messages: { enterSends: false } });
    expect(screen().prefs.messages).toEqual({ enterSends: false });
    expect(service.requests.map((r) => r.body)).toEqual([{ messages: { enterSends: false } }]);
    await service.release(0);
    expect(await done).toBe(true);
    expect(screen()).toEqual(service.held);
  });

  it("does nothing while there are no preferences", async () => {
    const { service, store, saver } = setUp();
    store.dispatch({ type: "prefs", prefs: null });
    expect(await saver.set({ messages: { enterSends: false } })).toBe(false);
    expect(service.requests).toHaveLength(0);
  });

  it("holds a newer value of a field until the first answer, then sends only the newest", async () => {
    const { service, saver, screen } = setUp();
    void saver.set({ messages: { enterSends: false } });
    void saver.set({ messages: { enterSends: true } });
    void saver.set({ messages: { enterSends: false } });
    expect(service.requests).toHaveLength(1);
    expect(screen().prefs.messages.enterSends).toBe(false);
    await service.release(0);
    expect(service.requests.map((r) => r.body)).toEqual([{ messages: { enterSends: false } }, { messages: { enterSends: false } }]);
    expect(screen().prefs.messages.enterSends).toBe(false);
    await service.release(1);
    expect(screen()).toEqual(service.held);
  });

  // One field flipped and flipped back, the requests failing or being
  // answered at different moments: after every step the screen shows the
  // expected value, and once everything is answered it equals the service.
  it.each([
    { name: "first answered before the second is made", steps: ["off", "ok0", "on", "ok1"], shown: [false, false, true, true] },
    { name: "second made while the first is out", steps: ["off", "on", "ok0", "ok1"], shown: [false, true, true, true] },
    { name: "first fails while the second waits", steps: ["off", "on", "fail0", "ok1"], shown: [false, true, true, true] },
    { name: "second fails after the first saved", steps: ["off", "on", "ok0", "fail1"], shown: [false, true, true, false] },
    { name: "both fail", steps: ["off", "on", "fail0", "fail1"], shown: [false, true, true, true] },
  ])("one field twice: $name", async ({ steps, shown }) => {
    const { service, saver, screen, failures } = setUp();
    for (const [n, step] of steps.entries()) {
      if (step === "off" || step === "on") void saver.set({ messages: { enterSends: step === "on" } });
      if (step.startsWith("ok")) await service.release(Number(step.slice(-1)));
      if (step.startsWith("fail")) await service.release(Number(step.slice(-1)), new Error(""));
      expect(screen().prefs.messages.enterSends, `after ${step}`).toBe(shown[n]);
    }
    expect(screen()).toEqual(service.held);
    expect(failures).toHaveLength(steps.filter((s) => s.startsWith("fail")).length);
  });

  it("a failure with nothing newer waiting puts the confirmed value back, with the service's message", async () => {
    const { service, saver, screen, failures } = setUp();
    const done = saver.set({ messages: { enterSends: false } });
    await service.release(0, new Error("Read-only workspace."));
    expect(await done).toBe(false);
    expect(screen().prefs.messages.enterSends).toBe(true);
    expect(failures).toEqual(["Read-only workspace."]);
    expect(screen()).toEqual(service.held);
  });

  // The service's replies as the REST road turns them into failures.
  it.each([
    ["a 500 without a body", "That did not save.", { status: 500, body: "" }],
    ["a 500 whose body is not JSON", "That did not save.", { status: 500, body: "Internal Server Error" }],
    ["an envelope with a code and no message", "That did not save.", { status: 409, body: '{"error":"CONFLICT"}' }],
    ["an envelope with the service's message", "Read-only workspace.", { status: 403, body: '{"message":"Read-only workspace.","error":"FORBIDDEN"}' }],
  ])("a refused save with %s says %j", async (_, said, reply) => {
    const { service, saver, failures } = setUp();
    const done = saver.set({ messages: { enterSends: false } });
    let failure: unknown;
    try {
      apiFailure(reply.status, reply.body);
    } catch (e) {
      failure = e;
    }
    await service.release(0, failure as Error);
    expect(await done).toBe(false);
    expect(failures).toEqual([said]);
  });

  it("two fields overlap; one failing drops only its own change", async () => {
    const { service, saver, screen, failures } = setUp();
    void saver.set({ messages: { enterSends: false } });
    void saver.set({ navigation: { sort: "recent" } });
    expect(service.requests.map((r) => r.body)).toEqual([{ messages: { enterSends: false } }, { navigation: { sort: "recent" } }]);
    await service.release(1);
    expect(screen().prefs.messages.enterSends).toBe(false);
    await service.release(0, new Error(""));
    expect(screen().prefs.messages.enterSends).toBe(true);
    expect(screen().prefs.navigation.sort).toBe("recent");
    expect(failures).toEqual(["That did not save."]);
    expect(screen()).toEqual(service.held);
  });

  // Requests may reach the service in another order than they were sent,
  // and their answers come back in any order.
  it.each([
    { name: "applied in order, answered in reverse", process: [0, 1], answer: [1, 0] },
    { name: "applied in reverse, answered in order", process: [1, 0], answer: [0, 1] },
    { name: "applied in reverse, answered in reverse", process: [1, 0], answer: [1, 0] },
  ])("an older answer never undoes a newer change: $name", async ({ process, answer }) => {
    const { service, saver, screen } = setUp();
    void saver.set({ messages: { enterSends: false } });
    void saver.set({ navigation: { sort: "recent" } });
    for (const i of process) service.process(i);
    for (const i of answer) {
      await service.answer(i);
      expect(screen().prefs.messages.enterSends).toBe(false);
      expect(screen().prefs.navigation.sort).toBe("recent");
    }
    expect(screen()).toEqual(service.held);
  });

  it("a writer's promise tells whether all its fields saved", async () => {
    const { service, saver } = setUp();
    const status = saver.set({ status: { emoji: ":bv-lunch:", text: "Out", until: null } }, "Could not set it.");
    expect(service.requests[0].body).toEqual({ status: { emoji: ":bv-lunch:", text: "Out", until: null } });
    await service.release(0);
    expect(await status).toBe(true);
  });

  it("uses the writer's own failure text", async () => {
    const { service, saver, failures } = setUp();
    const status = saver.set({ status: { text: "Out" } }, "Could not set it.");
    await service.release(0, new Error(""));
    expect(await status).toBe(false);
    expect(failures).toEqual(["Could not set it."]);
  });

  it("pause shows at once, and its answer comes in like a PATCH answer beside a pending change", async () => {
    const { service, saver, screen } = setUp();
    void saver.set({ messages: { enterSends: false } });
    const paused = saver.pause({ minutes: 60 });
    expect(screen().pausedUntil).not.toBeNull();
    expect(service.requests[1]).toMatchObject({ kind: "pause", body: { minutes: 60 } });
    await service.release(1);
    expect(await paused).toBe(true);
    expect(screen().prefs.messages.enterSends).toBe(false);
    await service.release(0);
    expect(screen()).toEqual(service.held);
  });

  it("takes a record that someone else put into the store as the confirmed one", async () => {
    const { service, store, saver, screen } = setUp();
    void saver.set({ messages: { enterSends: false } });
    const reloaded: Preferences = { ...START, prefs: { ...START.prefs, navigation: { sort: "recent" } } };
    store.dispatch({ type: "prefs", prefs: reloaded });
    await service.release(0);
    expect(screen().prefs.navigation.sort).toBe("recent");
    expect(screen().prefs.messages.enterSends).toBe(false);
  });
});
