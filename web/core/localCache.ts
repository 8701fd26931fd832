// What this device keeps of each user's workspaces: a small key-value store
// in the web view's IndexedDB ("velmo-cache", store "kv"), keyed
// "<userId>:<workspaceId>:<name>". No call ever fails: without a working
// database every read answers nothing and every write does nothing.

import { invoke } from "./bridge";
import { own, type IdMap } from "./idMap";
import { isMessage, isObject } from "./recordChecks";
import type { Channel, Message, Person, Preferences } from "./records";

export const CACHE_DB = "velmo-cache";
export const CACHE_STORE = "kv";
/** Latest messages kept per conversation. */
export const MESSAGES_KEPT = 50;
/** Conversations whose messages are kept. */
export const MESSAGE_INDEX_LIMIT = 120;

/**
 * The channels' member lists, stored apart from the snapshot: in a large
 * workspace they are most of its weight, and the first frame shows none of them.
 */
const SNAPSHOT_MEMBERS = "snapshot-members";

/** The last session's lists, shown at once on the next start. */
export interface Snapshot {
  people: Person[];
  channels: Channel[];
  prefs: Preferences | null;
  saved: string[];
  active: string | null;
}

/** A message the outbox has not yet delivered, as stored. */
export interface OutboxEntry {
  clientId: string;
  channelId: string;
  threadId: string | null;
  body: string;
  copy: Message;
  failed: boolean;
  error?: string;
}

/**
 * Reads the service could not take yet, sent once it can: conversation id →
 * the newest message time on screen when it was read; thread parent id → its
 * conversation and the newest reply time then ("" when none was loaded).
 */
export interface KeptReads {
  conversations: Record<string, string>;
  threads: Record<string, { channelId: string; seen: string }>;
}

/** Kept reads of each kind, at most: one per conversation or thread read while offline. */
export const KEPT_READS_LIMIT = 500;

export interface StoredMessages {
  messages: Message[];
  hasMore: true;
}

type StoreWork = (store: IDBObjectStore) => void;

/**
 * The page's one connection to the database, opened on first use. A failed,
 * blocked or throwing open is final until the page reloads; a connection
 * that another page's deletion closed is opened again on the next call.
 */
export class CacheDatabase {
  private opened: Promise<IDBDatabase | null> | null = null;
  private clears = 0;
  private readonly factory: () => IDBFactory | undefined;

  constructor(factory: () => IDBFactory | undefined = () => globalThis.indexedDB) {
    this.factory = factory;
  }

  /** Rises with every clear; caches made before it write nothing more. */
  get generation(): number {
    return this.clears;
  }

  private open(): Promise<IDBDatabase | null> {
    if (this.opened) return this.opened;
    const opening: Promise<IDBDatabase | null> = new Promise((resolve) => {
      let request: IDBOpenDBRequest;
      try {
        const factory = this.factory();
        if (!factory) throw new Error("no IndexedDB");
        request = factory.open(CACHE_DB, 1);
      } catch {
        resolve(null);
        return;
      }
      request.onupgradeneeded = () => {
        try {
          if (!request.result.objectStoreNames.contains(CACHE_STORE)) request.result.createObjectStore(CACHE_STORE);
        } catch {
          // The open then fails or the store stays missing; either way calls do nothing.
        }
      };
      request.onsuccess = () => {
        const db = request.result;
        // Another page deleting or upgrading the database closes this
        // connection; the next call opens the database again.
        const forget = () => {
          if (this.opened === opening) this.opened = null;
        };
        db.onversionchange = () => {
          db.close();
          forget();
        };
        db.onclose = forget;
        resolve(db);
      };
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
    this.opened = opening;
    return opening;
  }

  /** Values of the keys in one read-only transaction; nothing on any failure. */
  async read(keys: readonly string[]): Promise<unknown[] | undefined> {
    const db = await this.open();
    if (!db) return undefined;
    return new Promise((resolve) => {
      try {
        const tx = db.transaction(CACHE_STORE, "readonly");
        const store = tx.objectStore(CACHE_STORE);
        const requests = keys.map((key) => store.get(key));
        tx.oncomplete = () => resolve(requests.map((r) => r.result));
        tx.onerror = () => resolve(undefined);
        tx.onabort = () => resolve(undefined);
      } catch {
        resolve(undefined);
      }
    });
  }

  /**
   * One read-write transaction; answers when it completes, fails or aborts.
   * Transactions start in the order they were asked for, so a clear asked
   * for later runs behind every write already started.
   */
  async update(work: StoreWork): Promise<void> {
    const db = await this.open();
    if (!db) return;
    await new Promise<void>((resolve) => {
      try {
        const tx = db.transaction(CACHE_STORE, "readwrite");
        tx.oncomplete = () => resolve();
        tx.onerror = () => resolve();
        tx.onabort = () => resolve();
        work(tx.objectStore(CACHE_STORE));
      } catch {
        resolve();
      }
    });
  }

  /** Deletes every entry but those `keep` names; caches made before this write nothing more. */
  clear(keep: (key: string) => boolean): Promise<void> {
    this.clears += 1;
    return this.update((store) => {
      const keys = store.getAllKeys();
      keys.onsuccess = () => {
        for (const key of keys.result) if (typeof key !== "string" || !keep(key)) store.delete(key);
      };
    });
  }
}

/** The page's own database. */
export const pageDatabase = new CacheDatabase();

/** The parts of a cache key; the name may itself hold ":" ("m:<channelId>"). */
export function cacheKeyParts(key: string): { userId: string; workspaceId: string; name: string } | null {
  const first = key.indexOf(":");
  const second = first < 0 ? -1 : key.indexOf(":", first + 1);
  if (second < 0) return null;
  return { userId: key.slice(0, first), workspaceId: key.slice(first + 1, second), name: key.slice(second + 1) };
}

// ---- checks of what comes back from disk -----------------------------------------

const textOrNull = (value: unknown): string | null => (typeof value === "string" ? value : null);
const objects = <T>(value: unknown): T[] => (Array.isArray(value) ? value.filter(isObject) : []) as T[];

function asSnapshot(value: unknown): Snapshot | undefined {
  if (!isObject(value)) return undefined;
  return {
    people: objects<Person>(value.people),
    channels: objects<Channel>(value.channels),
    prefs: isObject(value.prefs) ? (value.prefs as unknown as Preferences) : null,
    saved: Array.isArray(value.saved) ? value.saved.filter((id): id is string => typeof id === "string") : [],
    active: textOrNull(value.active),
  };
}

/** Channel id → member ids, for channels only (a direct message keeps its members: they name it). */
function asMembers(value: unknown): IdMap<string[]> | undefined {
  if (!isObject(value)) return undefined;
  return Object.fromEntries(
    Object.entries(value)
      .filter((entry): entry is [string, unknown[]] => Array.isArray(entry[1]))
      .map(([id, list]) => [id, list.filter((m): m is string => typeof m === "string")]),
  );
}

/** Whether the channel's member list is kept apart. */
const listKeptApart = (c: Channel) => c.kind !== "dm" && Array.isArray(c.memberIds);

/** The snapshot without the channels' member lists (each keeps its member count), and those lists. */
function splitSnapshot(value: Snapshot): { first: Snapshot; members: IdMap<string[]> } {
  const members: Array<[string, string[]]> = [];
  const channels = value.channels.map((c) => {
    if (!listKeptApart(c)) return c;
    members.push([c.id, c.memberIds]);
    return { ...c, memberIds: [], memberCount: typeof c.memberCount === "number" ? c.memberCount : c.memberIds.length };
  });
  return { first: { ...value, channels }, members: Object.fromEntries(members) };
}

/** Puts the member lists back into the channels that were stored without theirs. */
export function withMembers(channels: readonly Channel[], members: IdMap<string[]>): Channel[] {
  return channels.map((c) => {
    const list = own(members, c.id);
    return list && c.kind !== "dm" && (c.memberIds?.length ?? 0) === 0 && list.length > 0 ? { ...c, memberIds: list } : c;
  });
}

function isOutboxEntry(value: unknown): value is OutboxEntry {
  return (
    isObject(value) &&
    typeof value.clientId === "string" &&
    value.clientId !== "" &&
    typeof value.channelId === "string" &&
    (value.threadId === null || typeof value.threadId === "string") &&
    typeof value.body === "string" &&
    isMessage(value.copy) &&
    typeof value.failed === "boolean" &&
    (value.error === undefined || typeof value.error === "string")
  );
}

function asKeptReads(value: unknown): KeptReads | undefined {
  if (!isObject(value)) return undefined;
  const conversations = isObject(value.conversations)
    ? Object.entries(value.conversations).filter((entry): entry is [string, string] => typeof entry[1] === "string")
    : [];
  const threads = isObject(value.threads)
    ? Object.entries(value.threads).flatMap(([id, t]): Array<[string, { channelId: string; seen: string }]> =>
        isObject(t) && typeof t.channelId === "string" && t.channelId !== "" && typeof t.seen === "string"
          ? [[id, { channelId: t.channelId, seen: t.seen }]]
          : [],
      )
    : [];
  // Own entries only, whatever their names.
  return {
    conversations: Object.fromEntries(conversations.slice(0, KEPT_READS_LIMIT)),
    threads: Object.fromEntries(threads.slice(0, KEPT_READS_LIMIT)),
  };
}

function asDrafts(value: unknown): Record<string, string> | undefined {
  if (!isObject(value)) return undefined;
  return Object.fromEntries(Object.entries(value).filter(([, text]) => typeof text === "string")) as Record<
    string,
    string
  >;
}

// ---- one user's workspace ------------------------------------------------------------

/**
 * What a workspace's first frame shows, read before the workspace opens
 * (while the picker or the session check runs), by key; the opening takes
 * each once. A snapshot is written only while its workspace is open, so what
 * was read ahead is still current when it opens; drafts written after their
 * reading began make it void, and so does a clear.
 */
type ReadAhead = { db: CacheDatabase; generation: number; value: Promise<unknown>; settled: boolean; result: unknown };
const readAhead = new Map<string, ReadAhead>();
/** The names read ahead, in one transaction: the first frame shows both. */
const READ_AHEAD_NAMES = ["snapshot", "drafts"] as const;
/** Workspaces read ahead and not yet taken, at most. */
export const READ_AHEAD_KEPT = 8;

/** The cache of one user in one workspace. */
export class LocalCache {
  readonly userId: string;
  readonly workspaceId: string;
  private readonly db: CacheDatabase;
  private readonly generation: number;

  constructor(userId: string, workspaceId: string, db: CacheDatabase = pageDatabase) {
    this.userId = userId;
    this.workspaceId = workspaceId;
    this.db = db;
    this.generation = db.generation;
  }

  private key(name: string): string {
    return `${this.userId}:${this.workspaceId}:${name}`;
  }

  private async get(name: string): Promise<unknown> {
    const values = await this.db.read([this.key(name)]);
    return values?.[0];
  }

  /** After a clear, a cache made before it writes nothing. */
  private write(work: StoreWork): Promise<void> {
    if (this.generation !== this.db.generation) return Promise.resolve();
    return this.db.update(work);
  }

  private put(name: string, value: unknown): Promise<void> {
    return this.write((store) => store.put(value, this.key(name)));
  }

  /** The whole snapshot, member lists included. */
  async snapshot(): Promise<Snapshot | undefined> {
    const values = await this.db.read([this.key("snapshot"), this.key(SNAPSHOT_MEMBERS)]);
    const snapshot = asSnapshot(values?.[0]);
    const members = asMembers(values?.[1]);
    return snapshot && members ? { ...snapshot, channels: withMembers(snapshot.channels, members) } : snapshot;
  }

  /** What the first frame needs: the snapshot whose channels may lack their member lists. */
  async firstSnapshot(): Promise<Snapshot | undefined> {
    return asSnapshot(await this.getTakingReadAhead("snapshot"));
  }

  /**
   * The snapshot read ahead, taken at once when its reading is over (undefined
   * when none is stored); null when there is none ready, for `firstSnapshot`.
   */
  readySnapshot(): Snapshot | undefined | null {
    const ready = this.takeReady("snapshot");
    return ready ? asSnapshot(ready.value) : null;
  }

  /** The drafts read ahead, as `readySnapshot` answers; null when none are ready, for `drafts`. */
  readyDrafts(): Record<string, string> | undefined | null {
    const ready = this.takeReady("drafts");
    return ready ? asDrafts(ready.value) : null;
  }

  /** Starts reading what the first frame shows, for a workspace likely to open soon. */
  readAhead(): void {
    const names = READ_AHEAD_NAMES.filter((name) => !readAhead.has(this.key(name)));
    if (names.length === 0) return;
    while (readAhead.size + names.length > READ_AHEAD_KEPT * READ_AHEAD_NAMES.length) {
      const oldest = readAhead.keys().next();
      if (oldest.done) break;
      readAhead.delete(oldest.value);
    }
    const reading = this.db.read(names.map((name) => this.key(name)));
    names.forEach((name, i) => {
      const value = reading.then((values) => values?.[i]);
      const early: ReadAhead = { db: this.db, generation: this.db.generation, value, settled: false, result: undefined };
      void value.then((result) => {
        early.result = result;
        early.settled = true;
      });
      readAhead.set(this.key(name), early);
    });
  }

  private owns(early: ReadAhead): boolean {
    return early.db === this.db && early.generation === this.db.generation;
  }

  /** The name's value, from its reading ahead when there is one (taken, whether it is this cache's or void). */
  private async getTakingReadAhead(name: string): Promise<unknown> {
    const key = this.key(name);
    const early = readAhead.get(key);
    readAhead.delete(key);
    return early && this.owns(early) ? early.value : this.get(name);
  }

  /** The name's value read ahead, taken, when its reading is over; else null. */
  private takeReady(name: string): { value: unknown } | null {
    const key = this.key(name);
    const early = readAhead.get(key);
    if (!early?.settled || !this.owns(early)) return null;
    readAhead.delete(key);
    return { value: early.result };
  }

  /** The member lists that `firstSnapshot` leaves out, by channel id. */
  async snapshotMembers(): Promise<IdMap<string[]> | undefined> {
    return asMembers(await this.get(SNAPSHOT_MEMBERS));
  }

  /** Both parts in one transaction, so they never come from two different saves. */
  saveSnapshot(value: Snapshot): Promise<void> {
    const { first, members } = splitSnapshot(value);
    return this.write((store) => {
      store.put(first, this.key("snapshot"));
      store.put(members, this.key(SNAPSHOT_MEMBERS));
    });
  }

  async outbox(): Promise<OutboxEntry[] | undefined> {
    const value = await this.get("outbox");
    return Array.isArray(value) ? value.filter(isOutboxEntry) : undefined;
  }

  saveOutbox(list: readonly OutboxEntry[]): Promise<void> {
    return this.put("outbox", list);
  }

  async reads(): Promise<KeptReads | undefined> {
    return asKeptReads(await this.get("reads"));
  }

  saveReads(reads: KeptReads): Promise<void> {
    return this.put("reads", reads);
  }

  async drafts(): Promise<Record<string, string> | undefined> {
    return asDrafts(await this.getTakingReadAhead("drafts"));
  }

  saveDrafts(drafts: Readonly<Record<string, string>>): Promise<void> {
    // Unlike the snapshot, drafts are written after their workspace closes (the last pending save).
    readAhead.delete(this.key("drafts"));
    return this.put("drafts", drafts);
  }

  async messages(channelId: string): Promise<StoredMessages | undefined> {
    const value = await this.get(`m:${channelId}`);
    if (!isObject(value) || !Array.isArray(value.messages)) return undefined;
    return { messages: value.messages.filter(isMessage), hasMore: true };
  }

  /**
   * Keeps the latest messages of these conversations (no pending copies) and
   * puts them first in the index; conversations that fall out of the index
   * lose their entry. Index and entries change in one transaction.
   */
  saveMessages(lists: ReadonlyMap<string, readonly Message[]> | Readonly<Record<string, readonly Message[]>>): Promise<void> {
    const given: Array<[string, readonly Message[]]> = lists instanceof Map ? [...lists] : Object.entries(lists);
    if (given.length === 0) return Promise.resolve();
    const indexKey = this.key("m-index");
    return this.write((store) => {
      const stored = store.get(indexKey);
      stored.onsuccess = () => {
        const old = Array.isArray(stored.result) ? stored.result.filter((id): id is string => typeof id === "string") : [];
        const index = [...new Set([...given.map(([id]) => id), ...old])].slice(0, MESSAGE_INDEX_LIMIT);
        const kept = new Set(index);
        for (const [id, list] of given) {
          if (!kept.has(id)) continue;
          const messages = list.filter((m) => !m.pending).slice(-MESSAGES_KEPT);
          store.put({ messages, hasMore: true }, this.key(`m:${id}`));
        }
        for (const id of old) if (!kept.has(id)) store.delete(this.key(`m:${id}`));
        store.put(index, indexKey);
      };
    });
  }
}

/** Why the cache is cleared: what each clear keeps differs. */
export type CacheClear =
  /** The user signed out: their own entries go, other users' unsent messages, drafts and reads stay. */
  | { reason: "signOut"; userId: string }
  /** A 401: every user's unsent messages, drafts and reads stay, for when that user signs in again. */
  | { reason: "unauthorized" };

const UNSENT = new Set(["outbox", "drafts", "reads"]);

/** Whether a clear keeps this key. */
export function keptByClear(how: CacheClear, key: string): boolean {
  const parts = cacheKeyParts(key);
  if (!parts || !UNSENT.has(parts.name)) return false;
  return how.reason === "unauthorized" || parts.userId !== how.userId;
}

/**
 * Asks the host to empty the media disk cache (not awaited, failures
 * ignored) and empties the local cache but for what `how` keeps. Runs behind
 * every cache write already started; never fails.
 */
export async function clearLocalCache(how: CacheClear, db: CacheDatabase = pageDatabase): Promise<void> {
  invoke("media_cache_clear").catch(() => {
    // The disk cache is only a cache.
  });
  await db.clear((key) => keptByClear(how, key));
}
