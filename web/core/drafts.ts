// What the user typed but did not send, per conversation and thread, kept
// in the open workspace's local cache. Writes are debounced: one write of
// the whole map 400 ms after the last change.

import type { LocalCache } from "./localCache";
import { splitScopeKey, type ScopeKey } from "./scopeKey";

export const DRAFT_SAVE_DELAY_MS = 400;
/** Stored drafts read back at most. */
export const MAX_STORED_DRAFTS = 1_000;

export interface DraftItem {
  channelId: string;
  threadId: string | null;
  text: string;
}

export class Drafts {
  private readonly texts = new Map<ScopeKey, string>();
  private cache: LocalCache | null = null;
  /** The bound cache's drafts are still being read. */
  private loading = false;
  /** Keys the user changed while they were read: the stored text does not replace them. */
  private readonly typed = new Set<ScopeKey>();
  private pendingSave: { timer: ReturnType<typeof setTimeout>; cache: LocalCache } | null = null;
  /** A save came due while loading; it runs once the stored drafts are in. */
  private saveAfterLoad = false;
  private changes = 0;
  private readonly listeners = new Set<() => void>();

  /** Rises whenever a draft is added or removed. */
  get version(): number {
    return this.changes;
  }

  get(key: ScopeKey): string {
    return this.texts.get(key) ?? "";
  }

  has(key: ScopeKey): boolean {
    return this.texts.has(key);
  }

  /** A blank text removes the draft; any other replaces it. */
  set(key: ScopeKey, text: string): void {
    const had = this.texts.has(key);
    if (text.trim() === "") this.texts.delete(key);
    else this.texts.set(key, text);
    if (this.loading) this.typed.add(key);
    if (had !== this.texts.has(key)) this.changed();
    this.scheduleSave();
  }

  clear(key: ScopeKey): void {
    if (!this.texts.delete(key)) return;
    if (this.loading) this.typed.add(key);
    this.changed();
    this.scheduleSave();
  }

  list(): DraftItem[] {
    return [...this.texts].map(([key, text]) => ({ ...splitScopeKey(key), text }));
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /**
   * Binds a workspace's cache: its own drafts replace the ones in memory, at
   * once when they were read ahead with its snapshot (the first frame shows
   * them), else once they are read.
   */
  bind(cache: LocalCache): void {
    if (cache === this.cache) return;
    this.release(true);
    this.cache = cache;
    this.texts.clear();
    this.typed.clear();
    this.saveAfterLoad = false;
    const ready = cache.readyDrafts();
    if (ready !== null) {
      this.loading = false;
      this.restore(ready);
      this.changed();
      return;
    }
    this.loading = true;
    this.changed();
    void cache.drafts().then((stored) => {
      if (this.cache !== cache) return;
      this.loading = false;
      this.restore(stored);
      this.typed.clear();
      this.changed();
      if (this.saveAfterLoad) {
        this.saveAfterLoad = false;
        this.scheduleSave();
      }
    });
  }

  /** Puts the stored drafts in, but for the keys typed meanwhile. */
  private restore(stored: Record<string, string> | undefined): void {
    for (const [key, text] of Object.entries(stored ?? {}).slice(0, MAX_STORED_DRAFTS)) {
      if (this.typed.has(key) || !key.includes(":") || text.trim() === "") continue;
      this.texts.set(key, text);
    }
  }

  /**
   * Ends the binding. A save still pending goes to its own cache at once,
   * unless `flush` is false (an explicit sign-out); after this nothing is
   * written.
   */
  unbind({ flush = true }: { flush?: boolean } = {}): void {
    this.release(flush);
    this.cache = null;
    this.loading = false;
    this.typed.clear();
    if (this.texts.size) {
      this.texts.clear();
      this.changed();
    }
  }

  private release(flush: boolean): void {
    const pending = this.pendingSave;
    if (!pending) return;
    clearTimeout(pending.timer);
    this.pendingSave = null;
    if (flush && pending.cache === this.cache && !this.loading) this.write(pending.cache);
  }

  private scheduleSave(): void {
    const cache = this.cache;
    if (!cache) return;
    if (this.pendingSave) clearTimeout(this.pendingSave.timer);
    const timer = setTimeout(() => {
      this.pendingSave = null;
      if (cache !== this.cache) return;
      // Writing before the stored drafts are in would drop them.
      if (this.loading) this.saveAfterLoad = true;
      else this.write(cache);
    }, DRAFT_SAVE_DELAY_MS);
    this.pendingSave = { timer, cache };
  }

  private write(cache: LocalCache): void {
    void cache.saveDrafts(Object.fromEntries(this.texts));
  }

  private changed(): void {
    this.changes += 1;
    for (const listener of [...this.listeners]) listener();
  }
}

/** The page's drafts, bound by the chat root to the open workspace. */
export const drafts = new Drafts();
