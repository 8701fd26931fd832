import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeBridge } from "../core/testing/fakeBridge";
import { clearLocalCache } from "./localCache";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);

function openCache(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open("velmo-cache", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("kv");
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function run<T>(db: IDBDatabase, mode: IDBTransactionMode, work: (store: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    const request = work(db.transaction("kv", mode).objectStore("kv"));
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

beforeEach(() => fakeBridge.reset());

describe("clearLocalCache", () => {
  it("empties the kv store of every user and asks the host to clear its media cache", async () => {
    const db = await openCache();
    await run(db, "readwrite", (s) => s.put({ any: 1 }, "u1:w1:snapshot"));
    await run(db, "readwrite", (s) => s.put({ any: 2 }, "u2:w9:messages:c1"));
    await clearLocalCache();
    expect(await run(db, "readonly", (s) => s.count())).toBe(0);
    expect(fakeBridge.callsOf("media_cache_clear")).toHaveLength(1);
    db.close();
  });

  it.each([
    ["never answers", () => new Promise(() => {})],
    ["fails", () => Promise.reject("disk gone")],
  ])("neither waits for nor minds a media cache clear that %s", async (_, answer) => {
    fakeBridge.on("media_cache_clear", answer);
    await expect(clearLocalCache()).resolves.toBeUndefined();
  });
});
