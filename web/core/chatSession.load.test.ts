import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "./api";
import { OFFLINE_RETRY_MS, PREFETCH_AFTER_MS, REFRESH_AFTER_MS, SNAPSHOT_FRAME_WAIT_MS } from "./chatSession";
import type { Channel, Person } from "./records";
import { aChannel, aMessage, aPage, aPerson } from "./testing/builders";
import { chatSessionDriver, ME, somePrefs } from "./testing/chatSessionDriver";
import { deferred } from "./testing/deferred";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const settle = () => vi.advanceTimersByTimeAsync(0);

const general = aChannel({ id: "c-general", isDefault: true, memberIds: [ME, "u2"] });
const dm = aChannel({ id: "d-1", kind: "dm", name: null, memberIds: [ME, "u3"] });
const group = aChannel({ id: "d-2", kind: "dm", name: null, memberIds: [ME, "u2", "u4"] });

function serve(d: ReturnType<typeof chatSessionDriver>, opts: { starred?: string[] } = {}) {
  d.api.conversations.mockImplementation(async (q) => {
    if (q?.kind === "channel") return aPage([general], { nextCursor: "ch2" });
    if (q?.kind === "dm") return aPage([dm, group], { nextCursor: null });
    return aPage((q?.ids ?? []).map((id) => aChannel({ id })));
  });
  d.api.peoplePage.mockImplementation(async (q) => {
    if (q?.ids) return aPage(q.ids.map((userId) => aPerson({ userId, name: userId })));
    return aPage([aPerson({ userId: "u2", name: "Ben" })], { total: 42 });
  });
  d.api.preferences.mockResolvedValue(somePrefs({ navigation: { starred: opts.starred ?? [] } }));
}

describe("ChatSession load", () => {
  it("loads both lists, the people, the preferences and what they miss, then prefetches", async () => {
    const d = chatSessionDriver();
    serve(d, { starred: ["c-star", "c-general", "c-star"] });
    d.start();
    await settle();
    expect(d.view.loaded).toBe(true);
    expect(d.api.conversations.mock.calls.map(([q]) => q)).toEqual([
      { kind: "channel", limit: 50 },
      { kind: "dm", limit: 50 },
      { ids: ["c-star"] },
    ]);
    // The user and the direct messages' members nobody listed yet; as many asked as named.
    expect(d.api.peoplePage.mock.calls.map(([q]) => q)).toEqual([
      { limit: 100 },
      { ids: [ME, "u3", "u4"], limit: 3 },
    ]);
    const [load] = d.of("load");
    expect(load.channels.map((c) => c.id)).toEqual(["c-general", "d-1", "d-2", "c-star"]);
    expect(load.people.map((p) => p.userId)).toEqual(["u2", ME, "u3", "u4"]);
    expect(load.cursors).toEqual({ channel: "ch2", dm: null });
    expect(load.peopleTotal).toBe(42);
    expect(d.types().indexOf("prefs")).toBe(d.types().indexOf("load") + 1);
    expect(d.store.state.active).toBe("c-general");

    expect(d.api.messages).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(PREFETCH_AFTER_MS);
    // Starred first, then the most recent; the active one is left out.
    expect(d.api.messages.mock.calls.map(([id]) => id)).toEqual(["c-star", "d-1", "d-2"]);
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    expect(d.api.activityUnread).toHaveBeenCalledTimes(1);
    expect(d.api.scheduled).toHaveBeenCalledTimes(1);
  });

  it("asks for the people the direct messages name while the channel page is still on its way", async () => {
    const d = chatSessionDriver();
    serve(d);
    const channelPage = deferred<ReturnType<typeof aPage<Channel>>>();
    const others = d.api.conversations.getMockImplementation()!;
    d.api.conversations.mockImplementation(async (q) => (q?.kind === "channel" ? channelPage.promise : others(q)));
    d.start();
    await settle();
    expect(d.api.peoplePage.mock.calls.map(([q]) => q)).toEqual([{ limit: 100 }, { ids: [ME, "u3", "u4"], limit: 3 }]);
    expect(d.view.loaded).toBe(false);
    channelPage.resolve(aPage([general], { nextCursor: "ch2" }));
    await settle();
    expect(d.of("load")[0].people.map((p) => p.userId)).toEqual(["u2", ME, "u3", "u4"]);
  });

  it.each([
    ["the channel page", "conversations"],
    ["the people the direct messages name", "peoplePage"],
  ] as const)("a failure of %s, while the rest has come, shows the access screen", async (_, failing) => {
    const d = chatSessionDriver();
    serve(d);
    const late = deferred<never>();
    if (failing === "conversations") {
      const others = d.api.conversations.getMockImplementation()!;
      d.api.conversations.mockImplementation(async (q) => (q?.kind === "channel" ? late.promise : others(q)));
    } else {
      const others = d.api.peoplePage.getMockImplementation()!;
      d.api.peoplePage.mockImplementation(async (q) => (q?.ids ? late.promise : others(q)));
    }
    d.start();
    await settle();
    late.reject(new ApiError(500, "Service down"));
    await settle();
    expect(d.view.reason).toEqual({ kind: "error", message: "Service down" });
    expect(d.of("load")).toEqual([]);
  });

  it("asks for at most 100 missing conversations and people, and nothing when none are missing", async () => {
    const d = chatSessionDriver();
    const many = Array.from({ length: 130 }, (_, i) => `c-${i}`);
    d.api.preferences.mockResolvedValue(somePrefs({ navigation: { starred: many } }));
    d.api.peoplePage.mockResolvedValue(aPage([aPerson({ userId: ME })]));
    d.start();
    await settle();
    expect(d.api.conversations.mock.calls[2][0]).toEqual({ ids: many.slice(0, 100) });
    expect(d.api.peoplePage).toHaveBeenCalledTimes(1);
  });

  it.each<[string, Channel[], string[][]]>([
    ["lacks it, it is asked for by id and opens", [aChannel({ id: "crew-1" }), aChannel({ id: "crew-2" })], [["c-general"]]],
    ["has it, nothing more is asked", [aChannel({ id: "crew-1" }), general], []],
  ])("when the first channel page of a workspace without a snapshot %s", async (_, page, asked) => {
    const d = chatSessionDriver({ workspace: { defaultChannelId: "c-general" } });
    serve(d);
    const others = d.api.conversations.getMockImplementation()!;
    d.api.conversations.mockImplementation(async (q) => {
      if (q?.kind === "channel") return aPage(page, { nextCursor: "ch2" });
      if (q?.ids) return aPage(q.ids.map((id) => (id === "c-general" ? general : aChannel({ id }))));
      return others(q);
    });
    d.start();
    await settle();
    expect(d.api.conversations.mock.calls.flatMap(([q]) => (q?.ids ? [q.ids] : []))).toEqual(asked);
    expect(d.store.state.active).toBe("c-general");
    expect(Object.keys(d.store.state.channels)).toContain("c-general");
  });

  type Outcome = [string, () => unknown, boolean, unknown];
  it.each<Outcome>([
    ["403", () => new ApiError(403, "Nope", "FORBIDDEN"), false, { kind: "forbidden" }],
    ["500 with a message", () => new ApiError(500, "Service down"), false, { kind: "error", message: "Service down" }],
    ["a rejection that is no error", () => "broken", false, { kind: "error", message: "Could not open chat." }],
    [
      "status 0 without a snapshot",
      () => new ApiError(0, "Could not reach Torvane. Check your connection."),
      false,
      { kind: "error", message: "Could not reach Torvane. Check your connection." },
    ],
  ])("a failed first load (%s) shows the access screen", async (_, failure, loaded, reason) => {
    const d = chatSessionDriver();
    d.api.preferences.mockRejectedValue(failure());
    d.start();
    await settle();
    expect(d.view.loaded).toBe(loaded);
    expect(d.view.reason).toEqual(reason);
    await vi.advanceTimersByTimeAsync(OFFLINE_RETRY_MS);
    expect(d.api.preferences).toHaveBeenCalledTimes(1);
  });

  it("status 0 with a snapshot shows it and tries again every 5 s until the service answers", async () => {
    const people: Person[] = [aPerson({ userId: ME })];
    const channels: Channel[] = [general, aChannel({ id: "c-design" })];
    const d = chatSessionDriver({
      snapshot: { people, channels, prefs: somePrefs({ a: {} }), saved: ["m-9"], active: "c-design" },
    });
    d.api.preferences.mockRejectedValue(new ApiError(0, "Offline"));
    d.start();
    await settle();
    expect(d.view).toEqual({ loaded: true, reason: null });
    expect(d.page.resumeOutbox).not.toHaveBeenCalled();
    expect(d.store.state.active).toBe("c-design");
    expect(d.of("load")[0]).toMatchObject({ fromCache: true, keepActive: "c-design" });
    expect(d.store.state.prefs).toEqual(somePrefs({ a: {} }));
    await vi.advanceTimersByTimeAsync(OFFLINE_RETRY_MS - 1);
    expect(d.api.preferences).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(d.api.preferences).toHaveBeenCalledTimes(2);
    serve(d);
    await vi.advanceTimersByTimeAsync(OFFLINE_RETRY_MS);
    expect(d.api.preferences).toHaveBeenCalledTimes(3);
    const live = d.of("load").at(-1)!;
    expect(live.fromCache).toBeUndefined();
    // The service answers before the stream is back: what waits in the outbox goes now.
    expect(d.page.resumeOutbox).toHaveBeenCalledTimes(1);
    // The last active conversation stays open: it came with the load as a missing one.
    expect(d.store.state.active).toBe("c-design");
    await vi.advanceTimersByTimeAsync(4 * OFFLINE_RETRY_MS);
    expect(d.api.preferences).toHaveBeenCalledTimes(3);
  });

  it("shows the snapshot read beside the load while the service is slow, and the answer replaces it", async () => {
    const d = chatSessionDriver({
      snapshot: { people: [], channels: [aChannel({ id: "c-old" })], prefs: null, saved: [], active: "c-old" },
    });
    const prefs = deferred<ReturnType<typeof somePrefs>>();
    serve(d);
    d.api.preferences.mockReturnValue(prefs.promise);
    d.start();
    await settle();
    expect(d.view.loaded).toBe(true);
    expect(Object.keys(d.store.state.channels)).toEqual(["c-old"]);
    prefs.resolve(somePrefs());
    await settle();
    expect(Object.keys(d.store.state.channels)).toEqual(["c-general", "d-1", "d-2", "c-old"]);
  });

  it("shows the snapshot's channels without their member lists first and puts the lists back after that frame", async () => {
    const lean = aChannel({ id: "c-old", memberIds: [], memberCount: 3 });
    const d = chatSessionDriver({
      snapshot: { people: [], channels: [lean, dm], prefs: null, saved: [], active: "c-old" },
      members: { "c-old": [ME, "u2", "u3"] },
    });
    d.api.preferences.mockRejectedValue(new ApiError(0, "Offline"));
    d.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(d.view.loaded).toBe(true);
    expect(d.of("load")[0].channels?.find((c) => c.id === "c-old")?.memberIds).toEqual([]);
    await settle();
    expect(d.store.state.channels["c-old"]).toEqual({ ...lean, memberIds: [ME, "u2", "u3"] });
    expect(d.store.state.channels["d-1"]).toBe(dm);
    expect(d.store.state.active).toBe("c-old");
    expect(d.of("load").at(-1)).toMatchObject({ fromCache: true, keepActive: "c-old" });
  });

  it("shows a snapshot read ahead of the mount as it starts, with no wait, and reads none again", () => {
    const d = chatSessionDriver();
    d.cache.readySnapshot.mockReturnValue({ people: [], channels: [general], prefs: null, saved: ["m-1"], active: "c-general" });
    d.start();
    expect(d.view.loaded).toBe(true);
    expect(d.store.state.active).toBe("c-general");
    expect(d.store.state.saved).toEqual(new Set(["m-1"]));
    expect(d.cache.firstSnapshot).not.toHaveBeenCalled();
  });

  describe("the snapshot's first frame comes before the service's answer", () => {
    const frames: FrameRequestCallback[] = [];
    // The second callback runs once the first frame is over.
    const drawFrame = () => {
      for (const run of frames.splice(0)) run(0);
    };
    beforeEach(() => vi.stubGlobal("requestAnimationFrame", (run: FrameRequestCallback) => frames.push(run)));
    afterEach(() => {
      frames.length = 0;
      vi.unstubAllGlobals();
    });
    const old = { people: [], channels: [aChannel({ id: "c-old" })], prefs: null, saved: [], active: "c-old" };

    it.each([
      ["its first frame is drawn", true],
      ["no frame comes, as in a hidden window, a while passes", false],
    ])("asks the service and opens the stream once a snapshot read ahead is on the screen: %s", async (_, drawn) => {
      const d = chatSessionDriver();
      d.cache.readySnapshot.mockReturnValue(old);
      serve(d);
      d.start();
      await settle();
      // Nothing of the service yet: not the load, not the saved list, not the stream.
      const asked = () => [d.api.preferences, d.api.saved, d.socket.connect].map((call) => call.mock.calls.length);
      expect(asked()).toEqual([0, 0, 0]);
      if (drawn) {
        drawFrame();
        await settle();
        expect(asked()).toEqual([0, 0, 0]);
        drawFrame();
      } else {
        await vi.advanceTimersByTimeAsync(SNAPSHOT_FRAME_WAIT_MS - 1);
        expect(asked()).toEqual([0, 0, 0]);
        await vi.advanceTimersByTimeAsync(1);
      }
      await settle();
      expect(asked()).toEqual([1, 1, 1]);
      expect(Object.keys(d.store.state.channels)).toEqual(["c-general", "d-1", "d-2", "c-old"]);
    });

    it("opens the stream at once when there is no snapshot to show", () => {
      const d = chatSessionDriver();
      serve(d);
      d.start();
      expect(d.socket.connect).toHaveBeenCalledTimes(1);
      expect(d.api.saved).toHaveBeenCalledTimes(1);
    });

    it("opens no stream when it is left before the snapshot's frame", async () => {
      const d = chatSessionDriver();
      d.cache.readySnapshot.mockReturnValue(old);
      serve(d);
      d.start();
      d.session.stop();
      drawFrame();
      drawFrame();
      await vi.advanceTimersByTimeAsync(SNAPSHOT_FRAME_WAIT_MS);
      expect(d.socket.connect).not.toHaveBeenCalled();
      expect(d.api.saved).not.toHaveBeenCalled();
    });

    it("holds an answer that comes before the frame of a snapshot read beside the load", async () => {
      const d = chatSessionDriver({ snapshot: old });
      const prefs = deferred<ReturnType<typeof somePrefs>>();
      serve(d);
      d.api.preferences.mockReturnValue(prefs.promise);
      d.start();
      await settle();
      expect(Object.keys(d.store.state.channels)).toEqual(["c-old"]);
      prefs.resolve(somePrefs());
      await settle();
      expect(Object.keys(d.store.state.channels)).toEqual(["c-old"]);
      drawFrame();
      drawFrame();
      await settle();
      expect(Object.keys(d.store.state.channels)).toEqual(["c-general", "d-1", "d-2", "c-old"]);
    });
  });

  it("leaves the member lists of a snapshot alone once the service has answered", async () => {
    const members = deferred<Record<string, string[]> | undefined>();
    const d = chatSessionDriver({
      snapshot: { people: [], channels: [aChannel({ id: "c-general", memberIds: [] })], prefs: null, saved: [], active: null },
    });
    d.cache.snapshotMembers.mockReturnValue(members.promise);
    const prefs = deferred<ReturnType<typeof somePrefs>>();
    serve(d);
    d.api.preferences.mockReturnValue(prefs.promise);
    d.start();
    await settle();
    expect(d.store.state.channels["c-general"].memberIds).toEqual([]);
    prefs.resolve(somePrefs());
    await settle();
    members.resolve({ "c-general": ["u9"] });
    await settle();
    expect(d.store.state.channels["c-general"]).toBe(general);
    expect(d.of("load").filter((a) => a.fromCache)).toHaveLength(1);
  });

  it.each([
    ["the snapshot comes while the load asks for what it misses", "c-design"],
    ["the user opens a conversation meanwhile", "c-far"],
  ])("keeps the conversation on screen when %s, fetching it by id", async (_, onScreen) => {
    const design = aChannel({ id: "c-design" });
    const far = aChannel({ id: "c-far" });
    const d = chatSessionDriver({ snapshot: { people: [], channels: [general, design, far], prefs: null, saved: [], active: "c-design" } });
    const snapshot = deferred<Awaited<ReturnType<typeof d.cache.firstSnapshot>>>();
    d.cache.firstSnapshot.mockReturnValue(snapshot.promise);
    serve(d, { starred: ["c-star"] });
    const missing = deferred<ReturnType<typeof aPage<Channel>>>();
    const byIds = d.api.conversations.getMockImplementation()!;
    d.api.conversations.mockImplementation(async (q) => (q?.ids?.[0] === "c-star" ? missing.promise : byIds(q)));
    d.start();
    await settle();
    // The first pages came before the snapshot: only the starred one is missing.
    expect(d.api.conversations.mock.calls.at(-1)?.[0]).toEqual({ ids: ["c-star"] });
    snapshot.resolve({ people: [], channels: [general, design, far], prefs: null, saved: [], active: "c-design" });
    await settle();
    if (onScreen !== "c-design") d.store.dispatch({ type: "open", id: onScreen });
    expect(d.store.state.active).toBe(onScreen);
    missing.resolve(aPage([aChannel({ id: "c-star" })]));
    await settle();
    expect(d.api.conversations.mock.calls.at(-1)?.[0]).toEqual({ ids: [onScreen] });
    expect(d.of("load").at(-1)!.fromCache).toBeUndefined();
    expect(d.store.state.active).toBe(onScreen);
  });

  it("falls back to the default conversation when the service no longer gives the one on screen", async () => {
    const d = chatSessionDriver({ snapshot: { people: [], channels: [general, aChannel({ id: "c-gone" })], prefs: null, saved: [], active: "c-gone" } });
    serve(d);
    d.api.conversations.mockImplementation(async (q) => {
      if (q?.kind === "channel") return aPage([general]);
      return aPage<Channel>([]);
    });
    d.start();
    await settle();
    expect(d.store.state.active).toBe("c-general");
  });

  it("a reconnection replaces a running load: the older answer is dropped", async () => {
    const d = chatSessionDriver();
    serve(d);
    const first = deferred<ReturnType<typeof somePrefs>>();
    d.api.preferences.mockReturnValueOnce(first.promise);
    d.start();
    d.socket.onReconnect();
    await settle();
    expect(d.of("load")).toHaveLength(1);
    first.resolve(somePrefs({ stale: {} }));
    await settle();
    expect(d.of("load")).toHaveLength(1);
    expect(d.store.state.prefs).toEqual(somePrefs({ navigation: { starred: [] } }));
  });

  it("Retry and a reconnection cancel the waiting offline retry", async () => {
    const d = chatSessionDriver({ snapshot: { people: [], channels: [general], prefs: null, saved: [], active: null } });
    d.api.preferences.mockRejectedValue(new ApiError(0, "Offline"));
    d.start();
    await settle();
    d.socket.onReconnect();
    await settle();
    expect(d.api.preferences).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(OFFLINE_RETRY_MS);
    expect(d.api.preferences).toHaveBeenCalledTimes(3);
  });

  it("Retry leaves the access screen and loads again", async () => {
    const d = chatSessionDriver();
    d.api.preferences.mockRejectedValueOnce(new ApiError(500, "Down"));
    d.start();
    await settle();
    expect(d.view.reason).toEqual({ kind: "error", message: "Down" });
    serve(d);
    d.session.retry();
    await settle();
    expect(d.view).toEqual({ loaded: true, reason: null });
  });

  it("saved ids come once per workspace; a failure gives none", async () => {
    const d = chatSessionDriver();
    d.api.saved.mockResolvedValue([aMessage({ id: "m-1" }), aMessage({ id: "m-2" })]);
    d.start();
    await settle();
    expect([...d.store.state.saved!]).toEqual(["m-1", "m-2"]);
    const e = chatSessionDriver();
    e.api.saved.mockRejectedValue(new Error("no"));
    e.start();
    await settle();
    expect(e.store.state.saved).toEqual(new Set());
  });
});

describe("ChatSession list pages", () => {
  it("moreConversations asks once per list while its page loads, and stores the next cursor", async () => {
    const d = chatSessionDriver();
    serve(d);
    d.start();
    await settle();
    const page = deferred<ReturnType<typeof aPage<Channel>>>();
    d.api.conversations.mockReturnValueOnce(page.promise);
    d.session.moreConversations("channel");
    d.session.moreConversations("channel");
    d.session.moreConversations("dm");
    expect(d.api.conversations).toHaveBeenLastCalledWith({ kind: "channel", limit: 50, cursor: "ch2" });
    // The direct messages' list is complete: no page to ask for.
    expect(d.api.conversations).toHaveBeenCalledTimes(3);
    page.resolve(aPage([aChannel({ id: "c-more" })], { nextCursor: null }));
    await settle();
    expect(d.store.state.cursors.channel).toBeNull();
    expect(d.store.state.channels["c-more"]).toBeDefined();
  });

  it("a \"chat.channels\" frame reloads both first pages with room for what the lists hold", async () => {
    const d = chatSessionDriver();
    const channels = Array.from({ length: 70 }, (_, i) => aChannel({ id: `c-${i}`, lastMessageAt: "2025-01-01T00:00:00.000Z" }));
    d.api.conversations.mockImplementation(async (q) =>
      q?.kind === "channel" ? aPage(channels, { nextCursor: null }) : aPage<Channel>([]),
    );
    d.api.preferences.mockResolvedValue(somePrefs({ navigation: { starred: ["c-far"] } }));
    d.start();
    await settle();
    d.api.conversations.mockClear();
    d.socket.emit({ type: "chat.channels" });
    await settle();
    expect(d.api.conversations.mock.calls.map(([q]) => q)).toEqual([
      { kind: "channel", limit: 70 },
      { kind: "dm", limit: 50 },
      { ids: ["c-far"] },
    ]);
    expect(d.of("refreshConversations")).toHaveLength(1);
  });

  it("a failed reload shows the access screen, but not for a blip of the connection", async () => {
    const d = chatSessionDriver();
    d.start();
    await settle();
    d.api.conversations.mockRejectedValueOnce(new ApiError(0, "Offline"));
    d.socket.emit({ type: "chat.channels" });
    await settle();
    expect(d.view.reason).toBeNull();
    d.api.conversations.mockRejectedValueOnce(new ApiError(403, "No"));
    d.socket.emit({ type: "chat.channels" });
    await settle();
    expect(d.view.reason).toEqual({ kind: "forbidden" });
  });
});
