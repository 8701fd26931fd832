import { IDBFactory } from "fake-indexeddb";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { CacheDatabase, clearLocalCache, LocalCache, type OutboxEntry, type Snapshot } from "./localCache";
import { aChannel, aMessage, aPerson } from "./testing/builders";
import { fakeBridge } from "./testing/fakeBridge";

vi.mock("./bridge", async () => (await import("./testing/fakeBridge")).fakeBridgeModule);

let factory: IDBFactory;
let db: CacheDatabase;

beforeEach(() => {
  fakeBridge.reset();
  factory = new IDBFactory();
  db = new CacheDatabase(() => factory);
});

/** Every entry of the store, read past the module under test. */
function dump(): Promise<Record<string, unknown>> {
  return new Promise((resolve, reject) => {
    const open = factory.open("velmo-cache", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("kv");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction("kv", "readonly");
      const keys = tx.objectStore("kv").getAllKeys();
      const values = tx.objectStore("kv").getAll();
      tx.oncomplete = () => {
        open.result.close();
        resolve(Object.fromEntries(keys.result.map((k, i) => [String(k), values.result[i]])));
      };
    };
  });
}

function put(entries: Record<string, unknown>): Promise<void> {
  return db.update((store) => {
    for (const [key, value] of Object.entries(entries)) store.put(value, key);
  });
}

const entry = (over: Partial<OutboxEntry> = {}): OutboxEntry => ({
  clientId: "c_1",
  channelId: "c1",
  threadId: null,
  body: "hi",
  copy: aMessage({ id: "c_1", clientId: "c_1", pending: "sending" }),
  failed: false,
  ...over,
});

describe("LocalCache", () => {
  it("keeps each name under <userId>:<workspaceId>:<name> and reads it back", async () => {
    const cache = new LocalCache("u1", "w1", db);
    const snapshot: Snapshot = { people: [aPerson()], channels: [aChannel({ memberCount: 1 })], prefs: null, saved: ["m1"], active: "c1" };
    await cache.saveSnapshot(snapshot);
    await cache.saveOutbox([entry()]);
    await cache.saveDrafts({ "c1:": "half a thought" });
    expect(Object.keys(await dump()).sort()).toEqual(["u1:w1:drafts", "u1:w1:outbox", "u1:w1:snapshot", "u1:w1:snapshot-members"]);
    expect(await cache.snapshot()).toEqual(snapshot);
    expect(await cache.outbox()).toEqual([entry()]);
    expect(await cache.drafts()).toEqual({ "c1:": "half a thought" });
    // Another user or workspace sees none of it.
    for (const other of [new LocalCache("u2", "w1", db), new LocalCache("u1", "w2", db)]) {
      expect(await other.snapshot()).toBeUndefined();
      expect(await other.outbox()).toBeUndefined();
    }
  });

  it("keeps the channels' member lists apart from the snapshot's first part, and the whole snapshot has them", async () => {
    const cache = new LocalCache("u1", "w1", db);
    const counted = aChannel({ id: "c1", memberIds: ["u1", "u2"], memberCount: 40 });
    const uncounted = aChannel({ id: "c2", memberIds: ["u1", "u2", "u3"] });
    const direct = aChannel({ id: "d1", kind: "dm", memberIds: ["u1", "u4"] });
    const snapshot: Snapshot = { people: [aPerson()], channels: [counted, uncounted, direct], prefs: null, saved: [], active: "c1" };
    await cache.saveSnapshot(snapshot);
    expect((await cache.firstSnapshot())?.channels).toEqual([
      { ...counted, memberIds: [] },
      { ...uncounted, memberIds: [], memberCount: 3 },
      direct,
    ]);
    expect(await cache.snapshotMembers()).toEqual({ c1: ["u1", "u2"], c2: ["u1", "u2", "u3"] });
    expect(await cache.snapshot()).toEqual({ ...snapshot, channels: [counted, { ...uncounted, memberCount: 3 }, direct] });
  });

  it("reads a snapshot stored whole, and member lists that are not lists of ids lose what is broken", async () => {
    await put({
      "u1:w1:snapshot": { people: [], channels: [aChannel({ id: "c1" })], prefs: null, saved: [], active: null },
      "u2:w1:snapshot-members": { c1: ["u1", 5], c2: "nope", __proto__: ["x"] },
    });
    expect((await new LocalCache("u1", "w1", db).snapshot())?.channels).toEqual([aChannel({ id: "c1" })]);
    expect(await new LocalCache("u2", "w1", db).snapshotMembers()).toEqual({ c1: ["u1"] });
  });

  it("answers a snapshot read ahead once, as it was when the reading began, and never after a clear", async () => {
    const cache = new LocalCache("u1", "w1", db);
    const saved = (ids: string[]): Snapshot => ({ people: [], channels: [aChannel({ memberCount: 1 })], prefs: null, saved: ids, active: null });
    await cache.saveSnapshot(saved(["m1"]));
    cache.readAhead();
    expect(cache.readySnapshot()).toBeNull();
    await cache.saveSnapshot(saved(["m2"]));
    expect((await new LocalCache("u1", "w1", db).firstSnapshot())?.saved).toEqual(["m1"]);
    expect((await cache.firstSnapshot())?.saved).toEqual(["m2"]);
    // Once its reading is over, it is there without a wait, once.
    cache.readAhead();
    await cache.snapshotMembers();
    expect(cache.readySnapshot()?.saved).toEqual(["m2"]);
    expect(cache.readySnapshot()).toBeNull();
    cache.readAhead();
    await clearLocalCache({ reason: "signOut", userId: "u1" }, db);
    expect(await cache.firstSnapshot()).toBeUndefined();
  });

  it("checks what it reads: broken values answer nothing or lose their broken parts", async () => {
    await put({
      "u1:w1:snapshot": { people: "nope", channels: [aChannel(), 5], prefs: 3, saved: ["m1", 2], active: 7 },
      "u1:w1:outbox": [entry(), { clientId: 5 }, entry({ clientId: "c_2", copy: "x" as never }), null],
      "u1:w1:drafts": { "c1:": "kept", "c2:": 42 },
      "u1:w1:m:c1": { messages: [aMessage(), { id: 1 }], hasMore: false },
      "u1:w1:m:c2": "garbage",
    });
    const cache = new LocalCache("u1", "w1", db);
    expect(await cache.snapshot()).toEqual({ people: [], channels: [aChannel()], prefs: null, saved: ["m1"], active: null });
    expect(await cache.outbox()).toEqual([entry()]);
    expect(await cache.drafts()).toEqual({ "c1:": "kept" });
    expect(await cache.messages("c1")).toEqual({ messages: [aMessage()], hasMore: true });
    expect(await cache.messages("c2")).toBeUndefined();
  });

  it("keeps the reads the service could not take, and reads back only well-formed ones, at most 500 of each kind", async () => {
    const cache = new LocalCache("u1", "w1", db);
    const reads = { conversations: { c1: "2026-03-01T10:00:00.000Z" }, threads: { p1: { channelId: "c1", seen: "" } } };
    await cache.saveReads(reads);
    expect(await cache.reads()).toEqual(reads);
    expect(await new LocalCache("u1", "w2", db).reads()).toBeUndefined();
    const many = Object.fromEntries(Array.from({ length: 600 }, (_, i) => [`c${i}`, "t"]));
    await put({
      "u1:w1:reads": {
        conversations: { ...many, bad: 5 },
        threads: JSON.parse('{"p1": {"channelId": "c1", "seen": "t"}, "p2": {"channelId": "", "seen": "t"}, "p3": "x", "__proto__": {"channelId": "c2", "seen": ""}}'),
      },
      "u1:w2:reads": "garbage",
    });
    const read = await cache.reads();
    expect(Object.keys(read!.conversations)).toHaveLength(500);
    expect(read!.threads).toEqual(JSON.parse('{"p1": {"channelId": "c1", "seen": "t"}, "__proto__": {"channelId": "c2", "seen": ""}}'));
    expect(Object.getPrototypeOf(read!.threads)).toBe(Object.prototype);
    expect(await new LocalCache("u1", "w2", db).reads()).toBeUndefined();
  });

  it("saveMessages keeps the 50 latest sent messages of each conversation and an index of 120", async () => {
    const cache = new LocalCache("u1", "w1", db);
    const list = (channelId: string, n: number) =>
      Array.from({ length: n }, (_, i) => aMessage({ id: `${channelId}-${i}`, channelId }));
    const lists = new Map<string, ReturnType<typeof list>>();
    for (let i = 0; i < 130; i++) lists.set(`c${i}`, list(`c${i}`, 2));
    lists.set("c0", [...list("c0", 60), aMessage({ id: "c_9", clientId: "c_9", channelId: "c0", pending: "sending" })]);
    await cache.saveMessages(lists);
    const stored = await dump();
    const index = stored["u1:w1:m-index"] as string[];
    expect(index).toHaveLength(120);
    expect(index.slice(0, 3)).toEqual(["c0", "c1", "c2"]);
    expect(Object.keys(stored).filter((k) => k.startsWith("u1:w1:m:"))).toHaveLength(120);
    expect(stored["u1:w1:m:c125"]).toBeUndefined();
    const c0 = (await cache.messages("c0"))!.messages;
    expect(c0.map((m) => m.id)).toEqual(list("c0", 60).slice(10).map((m) => m.id));

    // Newly saved conversations go first; those pushed out of the index lose their entry.
    await cache.saveMessages({ x1: list("x1", 1), x2: list("x2", 1) });
    const after = await dump();
    expect((after["u1:w1:m-index"] as string[]).slice(0, 3)).toEqual(["x1", "x2", "c0"]);
    expect(after["u1:w1:m:c118"]).toBeUndefined();
    expect(after["u1:w1:m:c117"]).toBeDefined();
    expect(Object.keys(after).filter((k) => k.startsWith("u1:w1:m:"))).toHaveLength(120);
  });

  it("saveMessages reads and writes the index in one transaction, so saves side by side both count", async () => {
    const cache = new LocalCache("u1", "w1", db);
    await Promise.all([cache.saveMessages({ a: [aMessage()] }), cache.saveMessages({ b: [aMessage()] })]);
    expect((await dump())["u1:w1:m-index"]).toEqual(["b", "a"]);
    await cache.saveMessages({});
    expect((await dump())["u1:w1:m-index"]).toEqual(["b", "a"]);
  });

  it.each<[string, () => IDBFactory | undefined]>([
    ["there is no IndexedDB", () => undefined],
    ["opening throws", () => ({ open: () => { throw new Error("SecurityError"); } }) as unknown as IDBFactory],
    ["the open fails", () => failingFactory("error")],
    ["the open is blocked", () => failingFactory("blocked")],
  ])("without a working database (%s) every read answers nothing and no call fails", async (_, make) => {
    const broken = new CacheDatabase(make);
    const cache = new LocalCache("u1", "w1", broken);
    await expect(cache.saveSnapshot({ people: [], channels: [], prefs: null, saved: [], active: null })).resolves.toBeUndefined();
    await expect(cache.saveMessages({ c1: [aMessage()] })).resolves.toBeUndefined();
    expect(await cache.snapshot()).toBeUndefined();
    expect(await cache.outbox()).toBeUndefined();
    expect(await cache.drafts()).toBeUndefined();
    expect(await cache.messages("c1")).toBeUndefined();
    await expect(clearLocalCache({ reason: "unauthorized" }, broken)).resolves.toBeUndefined();
  });
});

describe("CacheDatabase", () => {
  it("opens the database again after another page deleted it, and keeps working", async () => {
    const cache = new LocalCache("u1", "w1", db);
    await cache.saveSnapshot({ people: [], channels: [], prefs: null, saved: ["m1"], active: null });
    await new Promise<void>((resolve, reject) => {
      const deleting = factory.deleteDatabase("velmo-cache");
      deleting.onsuccess = () => resolve();
      deleting.onerror = () => reject(deleting.error);
      deleting.onblocked = () => reject(new Error("blocked"));
    });
    expect(await cache.snapshot()).toBeUndefined();
    await cache.saveSnapshot({ people: [], channels: [], prefs: null, saved: ["m2"], active: null });
    expect((await cache.snapshot())?.saved).toEqual(["m2"]);
  });
});

function failingFactory(how: "error" | "blocked"): IDBFactory {
  return {
    open: () => {
      const request = {} as IDBOpenDBRequest & Record<string, unknown>;
      setTimeout(() => (how === "error" ? request.onerror : request.onblocked)?.call(request, new Event(how) as never));
      return request;
    },
  } as unknown as IDBFactory;
}

describe("clearLocalCache", () => {
  const everything = {
    "u1:w1:snapshot": 1,
    "u1:w1:outbox": 2,
    "u1:w1:drafts": 3,
    "u1:w1:reads": 11,
    "u1:w1:m:c1": 4,
    "u1:w1:m-index": 5,
    "u1:w2:outbox": 6,
    "u2:w1:outbox": 7,
    "u2:w2:drafts": 8,
    "u2:w1:snapshot": 9,
    stray: 10,
  };

  it.each<[string, Parameters<typeof clearLocalCache>[0], string[]]>([
    [
      "a 401 keeps every user's unsent messages, drafts and reads",
      { reason: "unauthorized" },
      ["u1:w1:drafts", "u1:w1:outbox", "u1:w1:reads", "u1:w2:outbox", "u2:w1:outbox", "u2:w2:drafts"],
    ],
    ["a sign-out removes the user's own, keeping other users' kept ones", { reason: "signOut", userId: "u1" }, ["u2:w1:outbox", "u2:w2:drafts"]],
  ])("%s", async (_, how, kept) => {
    await put(everything);
    await clearLocalCache(how, db);
    expect(Object.keys(await dump()).sort()).toEqual(kept);
    expect(fakeBridge.callsOf("media_cache_clear")).toHaveLength(1);
  });

  it("runs behind writes already started, and a cache made before it writes nothing after", async () => {
    const cache = new LocalCache("u1", "w1", db);
    const writing = cache.saveSnapshot({ people: [], channels: [], prefs: null, saved: [], active: null });
    const indexing = cache.saveMessages({ c1: [aMessage()] });
    await clearLocalCache({ reason: "signOut", userId: "u1" }, db);
    await Promise.all([writing, indexing]);
    expect(await dump()).toEqual({});
    await cache.saveOutbox([entry()]);
    await cache.saveDrafts({ "c1:": "late" });
    expect(await dump()).toEqual({});
    // A cache made after the clear writes as usual.
    await new LocalCache("u1", "w1", db).saveDrafts({ "c1:": "new" });
    expect(await dump()).toEqual({ "u1:w1:drafts": { "c1:": "new" } });
  });

  it.each([
    ["never answers", () => new Promise(() => {})],
    ["fails", () => Promise.reject("disk gone")],
  ])("neither waits for nor minds a media cache clear that %s", async (_, answer) => {
    fakeBridge.on("media_cache_clear", answer);
    await expect(clearLocalCache({ reason: "unauthorized" }, db)).resolves.toBeUndefined();
  });
});
