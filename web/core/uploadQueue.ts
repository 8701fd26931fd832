// The composer's uploads, page-wide: one item per file, shared through the
// REST client with progress shaped for the upload rows, and the realtime
// copies of the user's own file messages held back so that each lands once,
// in order, after its row has shown "done".

import { ApiError } from "./api";
import type { ApiClient } from "./apiClient";
import { failureText } from "./failure";
import type { Message } from "./records";
import { scopeKey, type ScopeKey } from "./scopeKey";
import { isCancelled, UPLOAD_FAILED } from "./uploadBlob";

export type UploadPhase = "reading" | "sending" | "saving" | "done" | "failed";

export interface UploadItem {
  /** Names the item for its whole life, across retries. */
  readonly id: string;
  readonly scope: ScopeKey;
  readonly channelId: string;
  readonly threadId: string | null;
  readonly file: File;
  /** The message text; only the first file of a batch carries it. */
  readonly body?: string;
  /** Bytes sent so far; never falls while sending. */
  readonly sent: number;
  readonly total: number;
  readonly phase: UploadPhase;
  /** When "saving" began, on the monotonic clock (ms). */
  readonly savingSince: number | null;
  readonly error: string | null;
  /** The failure cannot be retried. */
  readonly final: boolean;
  /** The upload id of the current try; new for every try. */
  readonly attempt: string;
}

/** A finished item shows "done" this long before its message lands… */
export const LAND_AFTER_MS = 650;
/** …and goes this long after that. */
export const REMOVE_AFTER_MS = 900;

const FINAL_FAILURE = /500 MB|can[’']t be shared|is empty|not enough storage|storage is full/i;

export type Uploader = Pick<ApiClient, "shareFile">;
export type LandFn = (message: Message) => void;
/** Gets the text of an item that went unsent; answers true when it took it. */
export type TextBackFn = (scope: ScopeKey, text: string) => boolean;

export interface UploadQueueEnv {
  /** Monotonic milliseconds. */
  now?: () => number;
  newId?: () => string;
}

function isRunning(item: UploadItem): boolean {
  return item.phase !== "done" && item.phase !== "failed";
}

function canStillStop(item: UploadItem): boolean {
  return item.phase === "reading" || item.phase === "sending";
}

// A complete whose answer never came back may still have posted the file.
function answerLost(error: unknown): boolean {
  if (!(error instanceof ApiError)) return true;
  return error.status === 0 || error.status === 408 || error.status >= 500;
}

function sameFile(item: UploadItem, message: Message): boolean {
  return message.file !== null && message.file.name === item.file.name && message.file.size === item.file.size;
}

type Run = { attempt: string; controller: AbortController };

export class UploadQueueModel {
  private items = new Map<string, UploadItem>();
  private runs = new Map<string, Run>();
  /** Messages of done items, until they land. */
  private landing = new Map<string, Message>();
  /** Failed items whose file may have been posted all the same. */
  private uncertain = new Set<string>();
  private held = new Map<ScopeKey, Message[]>();
  private listeners = new Set<() => void>();
  private textListeners = new Set<TextBackFn>();
  private returnedText = new Map<ScopeKey, string>();
  private land: LandFn | null = null;
  private changes = 0;
  private readonly now: () => number;
  private readonly newId: () => string;

  constructor(env: UploadQueueEnv = {}) {
    this.now = env.now ?? (() => performance.now());
    this.newId = env.newId ?? (() => crypto.randomUUID());
  }

  /** Uploads the files into a conversation or thread, all at once; the body goes with the first. */
  start(api: Uploader, channelId: string, threadId: string | null, files: readonly File[], body?: string): string[] {
    const scope = scopeKey(channelId, threadId);
    const ids = files.map((file, i) => {
      const id = this.newId();
      this.items.set(id, {
        id,
        scope,
        channelId,
        threadId: threadId ?? null,
        file,
        ...(i === 0 && body ? { body } : {}),
        sent: 0,
        total: file.size,
        phase: "reading",
        savingSince: null,
        error: null,
        final: false,
        attempt: "",
      });
      return id;
    });
    this.changed();
    for (const id of ids) this.run(api, id);
    return ids;
  }

  /** Runs a failed item again, under the same id; anything else is left alone. */
  retry(api: Uploader, id: string): void {
    const item = this.items.get(id);
    if (item && item.phase === "failed" && !item.final) this.run(api, id);
  }

  /**
   * Removes a failed item; stops one that is reading or sending, which then
   * leaves without an error. From "saving" on the file is the service's and
   * nothing happens.
   */
  cancel(id: string): void {
    const item = this.items.get(id);
    if (!item) return;
    if (item.phase === "failed") this.drop(id);
    else if (canStillStop(item)) this.runs.get(id)?.controller.abort();
  }

  /** Removes the item (stopping it if it can still be stopped) and lands what its scope held. */
  dismiss(id: string): void {
    const item = this.items.get(id);
    if (!item) return;
    const run = this.runs.get(id);
    this.runs.delete(id);
    if (run && canStillStop(item)) run.controller.abort();
    this.drop(id);
  }

  /**
   * For the user's own file messages from the realtime stream: true when the
   * queue holds the message back to land it itself. A message that answers a
   * failed item whose complete went unanswered settles that item as done.
   */
  defer(message: Message): boolean {
    if (this.arrived(message)) return true;
    const scope = scopeKey(message.channelId, message.threadId);
    const waiting = [...this.items.values()].some((i) => i.scope === scope && i.phase !== "failed");
    if (!waiting) return false;
    this.hold(scope, message);
    return true;
  }

  /**
   * Settles, as done, the item whose complete was sent but never answered
   * when its message turns up after all (same scope, file name and size), so
   * no retry posts the file twice. A retry of it that has not stored its
   * bytes yet is stopped. True when an item was settled; the message is then
   * held and lands with it.
   */
  arrived(message: Message): boolean {
    if (!message.file) return false;
    const scope = scopeKey(message.channelId, message.threadId);
    for (const item of this.items.values()) {
      if (item.scope !== scope || !this.uncertain.has(item.id) || !sameFile(item, message)) continue;
      if (item.phase !== "failed" && !canStillStop(item)) continue;
      const run = this.runs.get(item.id);
      this.runs.delete(item.id);
      run?.controller.abort();
      this.uncertain.delete(item.id);
      this.hold(scope, message);
      this.finish(item.id, message);
      return true;
    }
    return false;
  }

  /** Sets where finished messages land (the chat root upserts them); null stops landing. */
  onLand(callback: LandFn | null): void {
    this.land = callback;
  }

  /** The items of a conversation or thread, in the order they started. */
  in(scope: ScopeKey): UploadItem[] {
    return [...this.items.values()].filter((i) => i.scope === scope);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Changes with every change of any item. */
  get version(): number {
    return this.changes;
  }

  /**
   * Hands back the text of an item that was cancelled or dismissed before it
   * was sent. A listener that answers true took it; otherwise it waits for
   * `takeText` of its scope.
   */
  onTextBack(listener: TextBackFn): () => void {
    this.textListeners.add(listener);
    return () => {
      this.textListeners.delete(listener);
    };
  }

  /** The text handed back to a scope that no listener took, once. */
  takeText(scope: ScopeKey): string | null {
    const text = this.returnedText.get(scope) ?? null;
    this.returnedText.delete(scope);
    return text;
  }

  private run(api: Uploader, id: string): void {
    const item = this.items.get(id);
    if (!item) return;
    const attempt = this.newId();
    const controller = new AbortController();
    this.runs.set(id, { attempt, controller });
    this.update(id, { attempt, phase: "reading", sent: 0, error: null, savingSince: null, final: false });
    const current = () => this.runs.get(id)?.attempt === attempt;

    api
      .shareFile(item.channelId, item.file, {
        uploadId: attempt,
        threadId: item.threadId,
        body: item.body,
        signal: controller.signal,
        onProgress: (sent, total) => {
          const now = this.items.get(id);
          if (!current() || !now || !canStillStop(now)) return;
          this.update(id, { phase: "sending", sent: Math.max(now.sent, sent), total });
        },
        onStored: () => {
          const now = this.items.get(id);
          if (!current() || !now) return;
          // From here a second post cannot be taken back.
          this.uncertain.delete(id);
          this.update(id, { phase: "saving", sent: now.total, savingSince: this.now() });
        },
      })
      .then(
        (message) => {
          if (!current()) return;
          this.runs.delete(id);
          this.finish(id, message);
        },
        (error: unknown) => {
          if (!current()) return;
          this.runs.delete(id);
          this.fail(id, error, controller.signal.aborted);
        },
      );
  }

  private finish(id: string, message: Message): void {
    const item = this.items.get(id);
    if (!item) return;
    this.landing.set(id, message);
    this.update(id, { phase: "done", sent: item.total, error: null, final: false });
    setTimeout(() => {
      this.landing.delete(id);
      this.unhold(item.scope, message.id);
      this.land?.(message);
      setTimeout(() => {
        if (this.items.get(id)?.phase !== "done") return;
        this.items.delete(id);
        this.changed();
        this.release(item.scope);
      }, REMOVE_AFTER_MS);
    }, LAND_AFTER_MS);
  }

  private fail(id: string, error: unknown, stopped: boolean): void {
    const item = this.items.get(id);
    if (!item) return;
    if (stopped || isCancelled(error)) {
      this.drop(id);
      return;
    }
    if (item.phase === "saving" && answerLost(error)) {
      const copy = this.heldCopyOf(item);
      if (copy) {
        this.finish(id, copy);
        return;
      }
      this.uncertain.add(id);
    }
    const text = failureText(error, UPLOAD_FAILED);
    this.update(id, { phase: "failed", error: text, final: FINAL_FAILURE.test(text) });
    this.release(item.scope);
  }

  /** A held realtime copy that answers this item and no other. */
  private heldCopyOf(item: UploadItem): Message | undefined {
    const claimed = new Set([...this.landing.values()].map((m) => m.id));
    return (this.held.get(item.scope) ?? []).find((m) => !claimed.has(m.id) && sameFile(item, m));
  }

  /** Removes an item that was not sent; its text goes back to the composer. */
  private drop(id: string): void {
    const item = this.items.get(id);
    if (!item) return;
    this.items.delete(id);
    this.runs.delete(id);
    this.uncertain.delete(id);
    if (item.body && item.phase !== "done") this.giveTextBack(item.scope, item.body);
    this.changed();
    this.release(item.scope);
  }

  private giveTextBack(scope: ScopeKey, text: string): void {
    for (const listener of [...this.textListeners]) if (listener(scope, text)) return;
    const kept = this.returnedText.get(scope);
    this.returnedText.set(scope, kept ? `${kept}\n${text}` : text);
  }

  private hold(scope: ScopeKey, message: Message): void {
    const list = (this.held.get(scope) ?? []).filter((m) => m.id !== message.id);
    list.push(message);
    this.held.set(scope, list);
  }

  private unhold(scope: ScopeKey, messageId: string): void {
    const list = this.held.get(scope);
    if (!list) return;
    const rest = list.filter((m) => m.id !== messageId);
    if (rest.length > 0) this.held.set(scope, rest);
    else this.held.delete(scope);
  }

  /** Lands what the scope held, once none of its items is still running. */
  private release(scope: ScopeKey): void {
    if (this.in(scope).some(isRunning)) return;
    const list = this.held.get(scope);
    if (!list) return;
    this.held.delete(scope);
    for (const message of list) this.land?.(message);
  }

  private update(id: string, patch: Partial<UploadItem>): void {
    const item = this.items.get(id);
    if (!item) return;
    this.items.set(id, { ...item, ...patch });
    this.changed();
  }

  private changed(): void {
    this.changes++;
    for (const listener of [...this.listeners]) listener();
  }
}

/** The page's one upload queue; the chat root sets where messages land. */
export const UploadQueue = new UploadQueueModel();

/** 0 to 100 for the progress bar: bytes fill 80 %, storing creeps towards 97 %. */
export function uploadPercent(item: UploadItem, now: number): number {
  const bytes = item.total > 0 ? (item.sent / item.total) * 80 : 0;
  switch (item.phase) {
    case "reading":
      return 0;
    case "sending":
    case "failed":
      return bytes;
    case "saving": {
      const seconds = Math.max(0, now - (item.savingSince ?? now)) / 1000;
      return 80 + 17 * (1 - Math.exp(-seconds / 2.5));
    }
    case "done":
      return 100;
  }
}
