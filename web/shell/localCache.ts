// Clearing what this device keeps of the signed-in account: the host's media
// disk cache and the page's "kv" store. Sign-out waits for it; a 401 does not.

import { invoke } from "../core/bridge";

const CACHE_DB = "velmo-cache";
const CACHE_STORE = "kv";

function emptyKvStore(): Promise<void> {
  return new Promise((resolve) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(CACHE_DB, 1);
    } catch {
      resolve();
      return;
    }
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(CACHE_STORE)) request.result.createObjectStore(CACHE_STORE);
    };
    request.onerror = () => resolve();
    request.onblocked = () => resolve();
    request.onsuccess = () => {
      const db = request.result;
      const finish = () => {
        db.close();
        resolve();
      };
      try {
        const tx = db.transaction(CACHE_STORE, "readwrite");
        tx.objectStore(CACHE_STORE).clear();
        tx.oncomplete = finish;
        tx.onerror = finish;
        tx.onabort = finish;
      } catch {
        finish();
      }
    };
  });
}

/** Empties the media disk cache (not awaited) and the local cache store; never fails. */
export async function clearLocalCache(): Promise<void> {
  invoke("media_cache_clear").catch(() => {
    // The disk cache is only a cache.
  });
  await emptyKvStore();
}
