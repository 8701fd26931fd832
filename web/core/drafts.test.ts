// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DRAFT_SAVE_DELAY_MS, Drafts } from "./drafts";
import { CacheDatabase, clearLocalCache, LocalCache } from "./localCache";
import { deferred } from "./testing/deferred";
import { useDraftList } from "./useDraftList";
import { useHasDraft } from "./useHasDraft";

vi.mock("./bridge", async () => (await import("./testing/fakeBridge")).fakeBridgeModule);

/** A cache holding one drafts entry in memory; its read can be held back. */
class FakeCache {
  saves: Array<Record<string, string>> = [];
  private held: ReturnType<typeof deferred<void>> | null = null;
  constructor(public stored?: Record<string, string>) {}
  holdRead() {
    this.held = deferred<void>();
    return () => this.held!.resolve();
  }
  readyDrafts() {
    return null;
  }
  async drafts() {
    if (this.held) await this.held.promise;
    return this.stored ? { ...this.stored } : undefined;
  }
  async saveDrafts(value: Record<string, string>) {
    this.stored = { ...value };
    this.saves.push(this.stored);
  }
  get cache() {
    return this as unknown as LocalCache;
  }
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("Drafts", () => {
  it("removes blank drafts and writes the whole map once, 400 ms after the last change", async () => {
    const drafts = new Drafts();
    const cache = new FakeCache();
    drafts.bind(cache.cache);
    await settle();
    drafts.set("c1:", "h");
    await vi.advanceTimersByTimeAsync(300);
    drafts.set("c1:", "hello");
    drafts.set("c2:p1", "in a thread");
    drafts.set("c3:", "   ");
    await vi.advanceTimersByTimeAsync(DRAFT_SAVE_DELAY_MS - 1);
    expect(cache.saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(cache.saves).toEqual([{ "c1:": "hello", "c2:p1": "in a thread" }]);
    drafts.set("c1:", " \n ");
    expect(drafts.get("c1:")).toBe("");
    drafts.clear("c2:p1");
    drafts.clear("nothing:");
    await vi.advanceTimersByTimeAsync(DRAFT_SAVE_DELAY_MS);
    expect(cache.saves).toEqual([{ "c1:": "hello", "c2:p1": "in a thread" }, {}]);
  });

  it("binding loads the cache's drafts; typing while they load keeps what was typed", async () => {
    const drafts = new Drafts();
    const cache = new FakeCache({ "c1:": "stored one", "c2:": "stored two", "c3:": "  ", "bad": "no scope" });
    const release = cache.holdRead();
    drafts.bind(cache.cache);
    drafts.set("c1:", "typed now");
    drafts.set("c2:", "");
    await vi.advanceTimersByTimeAsync(DRAFT_SAVE_DELAY_MS * 3);
    // Nothing is written before the stored drafts are in.
    expect(cache.saves).toEqual([]);
    release();
    await settle();
    expect(drafts.list()).toEqual([{ channelId: "c1", threadId: null, text: "typed now" }]);
    await vi.advanceTimersByTimeAsync(DRAFT_SAVE_DELAY_MS);
    expect(cache.saves).toEqual([{ "c1:": "typed now" }]);
  });

  it("another workspace's cache: the pending save goes to its own cache at once, then the other's drafts load", async () => {
    const drafts = new Drafts();
    const first = new FakeCache();
    const second = new FakeCache({ "d1:": "over there" });
    drafts.bind(first.cache);
    await settle();
    drafts.set("c1:", "unsaved");
    drafts.bind(second.cache);
    expect(first.saves).toEqual([{ "c1:": "unsaved" }]);
    expect(drafts.get("c1:")).toBe("");
    await settle();
    expect(drafts.get("d1:")).toBe("over there");
    await vi.advanceTimersByTimeAsync(DRAFT_SAVE_DELAY_MS * 2);
    expect(first.saves).toHaveLength(1);
    expect(second.saves).toEqual([]);
    drafts.bind(second.cache); // the same cache again: nothing happens
    expect(drafts.get("d1:")).toBe("over there");
  });

  it.each<[string, boolean, Array<Record<string, string>>]>([
    ["unbind flushes a pending save to its own cache", true, [{ "c1:": "keep me" }]],
    ["unbind for an explicit sign-out drops it", false, []],
  ])("%s; after unbind nothing is written", async (_, flush, saves) => {
    const drafts = new Drafts();
    const cache = new FakeCache();
    drafts.bind(cache.cache);
    await settle();
    drafts.set("c1:", "keep me");
    drafts.unbind({ flush });
    expect(cache.saves).toEqual(saves);
    drafts.set("c1:", "typed after");
    await vi.advanceTimersByTimeAsync(DRAFT_SAVE_DELAY_MS * 2);
    expect(cache.saves).toEqual(saves);
  });

  it("a read that answers after another binding adds nothing", async () => {
    const drafts = new Drafts();
    const slow = new FakeCache({ "c1:": "late" });
    const release = slow.holdRead();
    drafts.bind(slow.cache);
    drafts.bind(new FakeCache().cache);
    release();
    await settle();
    expect(drafts.list()).toEqual([]);
  });
});

describe("Drafts read ahead with the workspace's snapshot", () => {
  const stored = { "c1:": "stored one", "c2:p1": "in a thread" };
  const listed = [
    { channelId: "c1", threadId: null, text: "stored one" },
    { channelId: "c2", threadId: "p1", text: "in a thread" },
  ];
  let db: CacheDatabase;
  const cacheOf = () => new LocalCache("u1", "w1", db);
  /** The snapshot comes from the same reading as the drafts; past the next task, all that waited on it has run. */
  const readAheadOver = async () => {
    await cacheOf().firstSnapshot();
    await new Promise((next) => setTimeout(next, 0));
  };

  beforeEach(async () => {
    vi.useRealTimers();
    const factory = new IDBFactory();
    db = new CacheDatabase(() => factory);
    await cacheOf().saveDrafts(stored);
  });

  it("are there as the binding happens, with no wait, and are taken once", async () => {
    cacheOf().readAhead();
    await readAheadOver();
    const drafts = new Drafts();
    drafts.bind(cacheOf());
    expect(drafts.list()).toEqual(listed);
    expect(cacheOf().readyDrafts()).toBeNull();
  });

  it("still being read as the binding happens: what is typed meanwhile wins, the rest comes in", async () => {
    cacheOf().readAhead();
    const drafts = new Drafts();
    drafts.bind(cacheOf());
    expect(drafts.list()).toEqual([]);
    drafts.set("c1:", "typed now");
    await vi.waitFor(() => expect(drafts.list()).toHaveLength(2));
    expect(drafts.list()).toEqual([{ channelId: "c1", threadId: null, text: "typed now" }, listed[1]]);
  });

  it.each<[string, () => Promise<void>, typeof listed]>([
    ["a clear", () => clearLocalCache({ reason: "signOut", userId: "u1" }, db), []],
    [
      "drafts written after the reading",
      () => cacheOf().saveDrafts({ "c3:": "written later" }),
      [{ channelId: "c3", threadId: null, text: "written later" }],
    ],
  ])("%s voids what was read ahead", async (_, change, after) => {
    cacheOf().readAhead();
    await readAheadOver();
    await change();
    const drafts = new Drafts();
    drafts.bind(cacheOf());
    expect(drafts.list()).not.toEqual(listed);
    await vi.waitFor(() => expect(drafts.list()).toEqual(after));
  });
});

describe("useDraftList and useHasDraft", () => {
  it("follow drafts being added and removed", async () => {
    const drafts = new Drafts();
    drafts.bind(new FakeCache({ "c1:p9": "reply" }).cache);
    const list = renderHook(() => useDraftList(drafts));
    const has = renderHook(({ id }) => useHasDraft(id, drafts), { initialProps: { id: "c2" } });
    await act(settle);
    expect(list.result.current).toEqual([{ channelId: "c1", threadId: "p9", text: "reply" }]);
    expect(has.result.current).toBe(false);
    act(() => drafts.set("c2:", "top level"));
    expect(has.result.current).toBe(true);
    expect(list.result.current).toHaveLength(2);
    // A thread draft is not a top-level one.
    has.rerender({ id: "c1" });
    expect(has.result.current).toBe(false);
    const before = list.result.current;
    act(() => drafts.set("c2:", "top level, longer"));
    expect(list.result.current).toBe(before);
    act(() => drafts.clear("c2:"));
    expect(list.result.current).toEqual([{ channelId: "c1", threadId: "p9", text: "reply" }]);
  });
});
