// Text messages go out through the outbox: shown at once as "sending", sent
// strictly in order per conversation or thread, retried on a fixed schedule
// while the service cannot be reached, and kept in the local cache until
// sent, so they survive outages and restarts. A message that failed only for
// want of a connection holds the ones written after it in its conversation
// or thread until it goes or the user discards it, across restarts too:
// nothing reaches the service before a message written earlier.
//
// Everything the outbox does belongs to one binding (a user's workspace):
// once the binding ends (another workspace, sign-out, a 401) its drains
// stop, late answers are dropped and nothing more is written. What was not
// sent stays in that workspace's stored outbox and goes out, under the same
// client id, when the same user opens it again.

import { ApiError } from "./api";
import type { ApiClient } from "./apiClient";
import type { ChatDispatch } from "./chatActions";
import { failureText as messageOf } from "./failure";
import { parentOf } from "./chatReducer";
import type { LocalCache, OutboxEntry } from "./localCache";
import type { Message } from "./records";
import { isMessage } from "./recordChecks";
import { scopeKey, type ScopeKey } from "./scopeKey";

/** The waits before the second to seventh attempt. */
export const RETRY_DELAYS: readonly number[] = [800, 2_000, 4_000, 8_000, 15_000, 30_000];
export const UNREACHABLE_TEXT = "Couldn't reach Torvane.";
export const NOT_SENT_TEXT = "Not sent.";

/** Network trouble, time-outs, throttling and service errors are worth another try. */
export function isRetryable(failure: unknown): boolean {
  if (!(failure instanceof ApiError)) return true;
  const { status } = failure;
  return status === 0 || status === 408 || status === 429 || status >= 500;
}

/** The text a failed message shows. */
export function failureText(failure: unknown): string {
  return isRetryable(failure) ? UNREACHABLE_TEXT : messageOf(failure, NOT_SENT_TEXT);
}

/** A fresh client id: "c_" and a random UUID without its dashes. */
export function newClientId(): string {
  return "c_" + crypto.randomUUID().replace(/-/g, "");
}

export interface OutboxBinding {
  api: Pick<ApiClient, "send">;
  dispatch: ChatDispatch;
  cache: LocalCache;
}

export interface OutgoingText {
  channelId: string;
  threadId?: string | null;
  body: string;
  me: { userId: string; name: string; image: string | null };
  /** A client id fixed by the caller, so a second hand-over of the same text is the same message. */
  clientId?: string;
}

interface QueuedEntry {
  clientId: string;
  scope: ScopeKey;
  channelId: string;
  threadId: string | null;
  body: string;
  copy: Message;
  /** Attempts made so far, 0 to 6. */
  tries: number;
}

interface Binding extends OutboxBinding {
  queues: Map<ScopeKey, QueuedEntry[]>;
  failed: Map<string, OutboxEntry>;
  draining: Set<ScopeKey>;
  /** Scopes stopped by a 401: they wait for the next binding. */
  halted: Set<ScopeKey>;
  wakers: Map<ScopeKey, () => void>;
  /** The stored outbox has been read: until then nothing drains or persists. */
  restored: boolean;
  /** The connection came back before the stored outbox was read. */
  resumeWanted: boolean;
  live: boolean;
}

export interface OutboxOptions {
  makeClientId?: () => string;
  /** Where "online" comes from. */
  events?: EventTarget;
}

function sendingCopy(copy: Message): Message {
  const next: Message = { ...copy, pending: "sending" };
  delete next.error;
  return next;
}

export class Outbox {
  private binding: Binding | null = null;
  private readonly makeClientId: () => string;

  constructor(options: OutboxOptions = {}) {
    this.makeClientId = options.makeClientId ?? newClientId;
    const events = options.events ?? (typeof window !== "undefined" ? window : undefined);
    // The connection is back: every waiting message goes out now.
    events?.addEventListener("online", () => this.wakeAll(this.binding));
  }

  /** Binds the open workspace; another workspace's cache loads that workspace's own queue. */
  bind({ api, dispatch, cache }: OutboxBinding): void {
    const current = this.binding;
    if (current && current.cache === cache) {
      current.api = api;
      current.dispatch = dispatch;
      if (current.restored) this.drainAll(current);
      return;
    }
    if (current) this.retire(current);
    const b: Binding = {
      api,
      dispatch,
      cache,
      queues: new Map(),
      failed: new Map(),
      draining: new Set(),
      halted: new Set(),
      wakers: new Map(),
      restored: false,
      resumeWanted: false,
      live: true,
    };
    this.binding = b;
    void cache.outbox().then((stored) => this.restore(b, stored ?? []));
  }

  /** Ends the binding: drains stop, late answers are dropped, nothing more is written. */
  unbind(): void {
    if (this.binding) this.retire(this.binding);
    this.binding = null;
  }

  /**
   * Queues a text message and answers its client id. Without a binding (the
   * user is signing out) the message is not kept.
   */
  send({ channelId, threadId, body, me, clientId: fixed }: OutgoingText): string {
    const clientId = fixed ?? this.makeClientId();
    const b = this.binding;
    if (!b) return clientId;
    // The same message handed over again: it is already queued or failed with Retry.
    if (fixed !== undefined && this.holds(b, fixed)) return clientId;
    const thread = threadId || null;
    const copy: Message = {
      id: clientId,
      clientId,
      channelId,
      threadId: thread,
      body,
      file: null,
      senderId: me.userId,
      sender: me,
      reactions: [],
      replyCount: 0,
      replyUsers: [],
      lastReplyAt: null,
      editedAt: null,
      deleted: false,
      createdAt: new Date().toISOString(),
      kind: "text",
      payload: null,
      pinned: null,
      pending: "sending",
    };
    const scope = scopeKey(channelId, thread);
    this.enqueue(b, { clientId, scope, channelId, threadId: thread, body, copy, tries: 0 });
    b.dispatch({ type: "pending", message: copy });
    // Written behind one that could not go: that one tries again first.
    this.requeueUnreachable(b, scope);
    this.persist(b);
    this.drain(b, scope);
    return clientId;
  }

  private holds(b: Binding, clientId: string): boolean {
    if (b.failed.has(clientId)) return true;
    for (const queue of b.queues.values()) if (queue.some((e) => e.clientId === clientId)) return true;
    return false;
  }

  /**
   * Sends a failed message again: one the service refused at the end of its
   * scope's queue, one that could not reach it before the messages it holds.
   */
  retry(message: Message): void {
    const b = this.binding;
    const clientId = message.clientId;
    const failed = clientId ? b?.failed.get(clientId) : undefined;
    if (!b || !clientId || !failed) return;
    const threadId = parentOf(message);
    const scope = scopeKey(message.channelId, threadId);
    if (failed.error === UNREACHABLE_TEXT) {
      this.requeueUnreachable(b, scope);
      this.persist(b);
      this.drain(b, scope);
      return;
    }
    b.failed.delete(clientId);
    const copy = sendingCopy(message);
    this.enqueue(b, { clientId, scope, channelId: message.channelId, threadId, body: message.body ?? "", copy, tries: 0 });
    this.persist(b);
    b.dispatch({ type: "pending", message: copy });
    this.drain(b, scope);
  }

  /**
   * The connection is back: every message that failed only because the
   * service could not be reached goes again, under its own client id, in the
   * order it was written; messages the service refused stay failed.
   */
  resume(): void {
    const b = this.binding;
    if (!b || !b.live) return;
    if (!b.restored) {
      b.resumeWanted = true;
      return;
    }
    if (this.requeueUnreachable(b, null)) this.persist(b);
    this.wakeAll(b);
    this.drainAll(b);
  }

  /** Forgets a failed message; the messages it held go on. */
  discard(message: Message): void {
    const b = this.binding;
    const clientId = message.clientId;
    if (!b || !clientId) return;
    const entry = b.failed.get(clientId);
    if (b.failed.delete(clientId)) this.persist(b);
    b.dispatch({ type: "unpend", clientId });
    if (entry) this.drain(b, scopeKey(entry.channelId, entry.threadId || null));
  }

  /**
   * Puts the messages of `scope` (of every scope with null) that failed only
   * for want of a connection back at the head of their queues, in the order
   * they failed: each failed at the head, and nothing of its scope has gone
   * since. Answers whether any moved.
   */
  private requeueUnreachable(b: Binding, scope: ScopeKey | null): boolean {
    const heads = new Map<ScopeKey, QueuedEntry[]>();
    for (const [clientId, entry] of [...b.failed]) {
      if (entry.error !== UNREACHABLE_TEXT) continue;
      const threadId = entry.threadId || null;
      const at = scopeKey(entry.channelId, threadId);
      if (scope !== null && at !== scope) continue;
      b.failed.delete(clientId);
      const copy = sendingCopy(entry.copy);
      const list = heads.get(at) ?? [];
      list.push({ clientId, scope: at, channelId: entry.channelId, threadId, body: entry.body, copy, tries: 0 });
      heads.set(at, list);
      b.dispatch({ type: "pending", message: copy });
    }
    for (const [at, list] of heads) b.queues.set(at, [...list, ...(b.queues.get(at) ?? [])]);
    return heads.size > 0;
  }

  /** Whether a message of the scope failed for want of a connection: the ones after it wait for it. */
  private held(b: Binding, scope: ScopeKey): boolean {
    for (const entry of b.failed.values()) {
      if (entry.error === UNREACHABLE_TEXT && scopeKey(entry.channelId, entry.threadId || null) === scope) return true;
    }
    return false;
  }

  private retire(b: Binding): void {
    b.live = false;
    this.wakeAll(b);
  }

  private enqueue(b: Binding, entry: QueuedEntry): void {
    const queue = b.queues.get(entry.scope);
    if (queue) queue.push(entry);
    else b.queues.set(entry.scope, [entry]);
  }

  /**
   * The stored outbox goes back in front of anything sent while it was being
   * read. Its copies show in the order they were written; a message that
   * failed for want of a connection holds the ones after it again.
   */
  private restore(b: Binding, stored: readonly OutboxEntry[]): void {
    if (this.binding !== b || !b.live) return;
    const sentMeanwhile = b.queues;
    b.queues = new Map();
    const seen = new Set([...sentMeanwhile.values()].flat().map((e) => e.clientId));
    // Shown in the order written; of copies written in the same moment, one that holds the others first.
    const holding: Message[] = [];
    const others: Message[] = [];
    for (const entry of stored) {
      if (!isMessage(entry.copy) || seen.has(entry.clientId)) continue;
      seen.add(entry.clientId);
      const threadId = entry.threadId || null;
      if (entry.failed) {
        const error = entry.error || NOT_SENT_TEXT;
        b.failed.set(entry.clientId, { ...entry, threadId, error });
        (error === UNREACHABLE_TEXT ? holding : others).push({ ...entry.copy, pending: "failed", error });
      } else {
        const copy = sendingCopy(entry.copy);
        const scope = scopeKey(entry.channelId, threadId);
        this.enqueue(b, { clientId: entry.clientId, scope, channelId: entry.channelId, threadId, body: entry.body, copy, tries: 0 });
        others.push(copy);
      }
    }
    const shown = [...holding, ...others].sort((x, y) => (x.createdAt < y.createdAt ? -1 : x.createdAt > y.createdAt ? 1 : 0));
    for (const copy of shown) b.dispatch({ type: "pending", message: copy });
    for (const queue of sentMeanwhile.values()) for (const entry of queue) this.enqueue(b, entry);
    b.restored = true;
    if (sentMeanwhile.size) this.persist(b);
    if (b.resumeWanted) {
      b.resumeWanted = false;
      this.resume();
      return;
    }
    this.drainAll(b);
  }

  private persist(b: Binding): void {
    if (!b.live || !b.restored) return;
    const list: OutboxEntry[] = [];
    for (const queue of b.queues.values()) {
      for (const e of queue) {
        list.push({ clientId: e.clientId, channelId: e.channelId, threadId: e.threadId, body: e.body, copy: e.copy, failed: false });
      }
    }
    for (const e of b.failed.values()) list.push(e);
    void b.cache.saveOutbox(list);
  }

  private drainAll(b: Binding): void {
    for (const scope of [...b.queues.keys()]) this.drain(b, scope);
  }

  /** One drain per scope; a running one reaches entries queued behind it. */
  private drain(b: Binding, scope: ScopeKey): void {
    if (!b.live || !b.restored || b.draining.has(scope) || b.halted.has(scope) || this.held(b, scope)) return;
    b.draining.add(scope);
    void this.run(b, scope).finally(() => b.draining.delete(scope));
  }

  private async run(b: Binding, scope: ScopeKey): Promise<void> {
    for (;;) {
      const entry = b.live ? b.queues.get(scope)?.[0] : undefined;
      if (!entry) return;
      entry.copy = sendingCopy(entry.copy);
      b.dispatch({ type: "pending", message: entry.copy });
      let answer: Message;
      try {
        answer = await b.api.send(entry.channelId, entry.body, entry.threadId, entry.clientId);
      } catch (failure) {
        if (!b.live) return;
        if (failure instanceof ApiError && failure.status === 401) {
          // Signed out: the message stays queued for this user's next sign-in.
          b.halted.add(scope);
          return;
        }
        if (isRetryable(failure) && entry.tries < RETRY_DELAYS.length) {
          await this.wait(b, scope, RETRY_DELAYS[entry.tries]);
          if (!b.live) return;
          entry.tries += 1;
          continue;
        }
        this.remove(b, entry);
        const error = failureText(failure);
        b.failed.set(entry.clientId, {
          clientId: entry.clientId,
          channelId: entry.channelId,
          threadId: entry.threadId,
          body: entry.body,
          copy: entry.copy,
          failed: true,
          error,
        });
        this.persist(b);
        b.dispatch({ type: "pending", message: { ...entry.copy, pending: "failed", error } });
        // A refusal is this message's alone; a connection that failed it would fail the next one too.
        if (error === UNREACHABLE_TEXT) return;
        continue;
      }
      if (!b.live) return;
      this.remove(b, entry);
      this.persist(b);
      if (isMessage(answer)) b.dispatch({ type: "upsert", message: { ...answer, clientId: answer.clientId ?? entry.clientId } });
    }
  }

  private remove(b: Binding, entry: QueuedEntry): void {
    const queue = b.queues.get(entry.scope);
    if (!queue) return;
    const at = queue.indexOf(entry);
    if (at >= 0) queue.splice(at, 1);
    if (queue.length === 0) b.queues.delete(entry.scope);
  }

  private wait(b: Binding, scope: ScopeKey, ms: number): Promise<void> {
    return new Promise((resolve) => {
      const wake = () => {
        clearTimeout(timer);
        if (b.wakers.get(scope) === wake) b.wakers.delete(scope);
        resolve();
      };
      const timer = setTimeout(wake, ms);
      b.wakers.set(scope, wake);
    });
  }

  private wakeAll(b: Binding | null): void {
    if (!b) return;
    for (const wake of [...b.wakers.values()]) wake();
  }
}

/** The page's one outbox, bound by the chat root to the open workspace. */
export const outbox = new Outbox();
