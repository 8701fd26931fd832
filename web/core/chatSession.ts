// One open workspace brought to life: it loads the workspace (or its last
// snapshot while the service cannot be reached), keeps the local cache,
// turns realtime frames into store changes and notifications, reports
// reads, keeps the tray's count, opens message links and applies the
// appearance. Everything it starts ends with `stop`; nothing is dispatched
// after that.

import { parseMessageLink } from "./messageLink";
import type { ChatNotices, ChatNotification, ReactedFrame } from "./notification";
import { ApiError } from "./api";
import type { ApiClient } from "./apiClient";
import type { ChatAction } from "./chatActions";
import { parentOf } from "./chatReducer";
import {
  dueConversations,
  followsThread,
  lastLoadedAt,
  loadedParent,
  missingIds,
  peopleOf,
  prefetchOrder,
  reloadLimit,
  scheduledDelay,
  shouldMarkRead,
  starredIds,
  trayCount,
  IDS_PER_ASK,
} from "./chatRules";
import type { ChatState } from "./chatState";
import { threadReadTimes } from "./chatState";
import type { ChatStore } from "./chatStore";
import { own, owns, type IdMap } from "./idMap";
import { withMembers, type KeptReads, type Snapshot } from "./localCache";
import { isRetryable } from "./outbox";
import { firstUnseen } from "./readUpTo";
import type { IncomingFrame } from "./realtimeFrames";
import type { Channel, ChannelKind, Message, Person, Preferences, User, Workspace } from "./records";
import { isMessage, isObject, validChannels, validPeople } from "./recordChecks";
import { scopeKey } from "./scopeKey";

export const FIRST_PAGE = 50;
export const PEOPLE_PAGE = 100;
export const PREFETCH_AFTER_MS = 600;
export const PREFETCH_WORKERS = 3;
export const OFFLINE_RETRY_MS = 5_000;
export const SNAPSHOT_SAVE_MS = 1_000;
export const MESSAGES_SAVE_MS = 800;
export const REFRESH_AFTER_MS = 1_000;
export const PEOPLE_FILL_MS = 150;
/** How long the service waits for the snapshot's first frame: a hidden window draws none. */
export const SNAPSHOT_FRAME_WAIT_MS = 100;
export const TYPING_SHOWN_MS = 5_000;

export const CHAT_FAILED_TEXT = "Could not open chat.";
export const MESSAGE_GONE_TEXT = "That message is gone, or not yours to see.";
export const MESSAGE_FAILED_TEXT = "Could not open that message.";
export const OTHER_WORKSPACE_TEXT =
  "That link is to a message in another workspace. Switch to it, then open the link again.";

/** Why the chat cannot be shown: replaces it with the access screen. */
export type AccessReason = { kind: "removed" } | { kind: "forbidden" } | { kind: "error"; message: string };

export type ChatApi = Pick<
  ApiClient,
  | "conversations"
  | "peoplePage"
  | "preferences"
  | "messages"
  | "around"
  | "activityUnread"
  | "scheduled"
  | "saved"
  | "thread"
  | "threadRead"
  | "markUnread"
>;

export interface ChatSessionSocket {
  onReconnect: () => void;
  onRefused: (reason: string) => void;
  connect(): void;
  close(): void;
  tickle(): void;
  /** Answers whether the frame went out: it is dropped while the stream is down. */
  send(frame: { type: "read"; channelId: string }): boolean;
  on(listener: (frame: IncomingFrame) => void): () => void;
  onStatus(listener: (usable: boolean) => void): () => void;
}

export interface ChatSessionCache {
  /** The snapshot whose channels may lack their member lists (see `snapshotMembers`). */
  firstSnapshot(): Promise<Snapshot | undefined>;
  /** The same, when it was read ahead and is there already (undefined: none stored); else null. */
  readySnapshot(): Snapshot | undefined | null;
  snapshotMembers(): Promise<IdMap<string[]> | undefined>;
  saveSnapshot(value: Snapshot): Promise<void>;
  saveMessages(lists: Map<string, readonly Message[]>): Promise<void>;
  reads(): Promise<KeptReads | undefined>;
  saveReads(value: KeptReads): Promise<void>;
}

/** The page-wide pieces a workspace binds while it is open, and the host. */
export interface ChatSessionPage {
  bindOutbox(): void;
  unbindOutbox(): void;
  /** The service answers again: messages that failed only for want of a connection go again. */
  resumeOutbox(): void;
  bindDrafts(): void;
  unbindDrafts(): void;
  /** Sets (or with null clears) where finished uploads land. */
  onUploadLand(land: ((m: Message) => void) | null): void;
  /** True when the upload queue holds the user's own file message back. */
  deferUpload(m: Message): boolean;
  setUnread(count: number): void;
  takeLinks(): Promise<string[]>;
  onLinks(onQueued: () => void): Promise<() => void>;
  /** Sets where a clicked notification's message link goes; answers the undo. */
  onNotificationLink(road: (link: string) => void): () => void;
  notify(n: ChatNotification, prefs: Preferences | null): void;
  toastError(text: string): void;
  toastMail(text: string, action: { label: string; onClick: () => void }): void;
  /** Applies the appearance preferences; answers the undo of what keeps following the system. */
  applyAppearance(prefs: Preferences): () => void;
  /** The window and document whose focus, online and visibility events count. */
  win: Pick<Window, "addEventListener" | "removeEventListener">;
  doc: Pick<Document, "addEventListener" | "removeEventListener" | "hasFocus">;
}

export interface ChatSessionOptions {
  user: User;
  workspace: Workspace;
  api: ChatApi;
  cache: ChatSessionCache;
  socket: ChatSessionSocket;
  store: ChatStore;
  page: ChatSessionPage;
  notices: ChatNotices;
}

export interface ChatSessionView {
  onLoaded(): void;
  onReason(reason: AccessReason | null): void;
}

type Timer = ReturnType<typeof setTimeout>;

function reasonOf(failure: unknown): AccessReason {
  if (failure instanceof ApiError && failure.status === 403) return { kind: "forbidden" };
  const message = failure instanceof Error && failure.message !== "" ? failure.message : CHAT_FAILED_TEXT;
  return { kind: "error", message };
}

const unreachable = (failure: unknown) => failure instanceof ApiError && failure.status === 0;

function appearanceKey(prefs: Preferences | null): string | null {
  if (!prefs) return null;
  const sections = isObject(prefs.prefs) ? prefs.prefs : {};
  return JSON.stringify([sections.appearance ?? null, isObject(sections.messages) ? sections.messages.names : null]);
}

export class ChatSession {
  readonly store: ChatStore;
  private readonly o: ChatSessionOptions;
  private view: ChatSessionView = { onLoaded: () => {}, onReason: () => {} };
  private alive = false;
  private loaded = false;
  private fetchedOnce = false;
  /** Set once a snapshot is shown: settles when its first frame is on the screen. */
  private snapshotDrawn: Promise<void> | null = null;
  private focused = false;
  private readonly timers = new Set<Timer>();
  private readonly cleanups: Array<() => void> = [];

  // One load at a time: a newer run makes the older one's answers stale.
  private loadRun = 0;
  private loadRetry: Timer | null = null;
  private reloadRun = 0;
  // Coalescing: conversations with a refresh waiting, lists with a page loading.
  private readonly refreshing = new Set<string>();
  private readonly pagesLoading = new Set<ChannelKind>();
  private readonly typingTimers = new Map<string, Timer>();
  private activityWaiting = false;
  private activityGone = false;
  // People fill: message objects already scanned, ids wanted and already asked for.
  private readonly scanned = new WeakSet<object>();
  private readonly wanted = new Set<string>();
  private readonly asked = new Set<string>();
  private peopleTimer: Timer | null = null;
  private snapshotTimer: Timer | null = null;
  private messagesTimer: Timer | null = null;
  private readonly changedLists = new Set<string>();
  private scheduledTimer: Timer | null = null;
  private trayShown: number | null = null;
  // The newest message time this page has reported read, per conversation ("" with none loaded).
  private readonly reported = new Map<string, string>();
  // Reads the service could not take, kept (also in the local cache) until it can: conversations
  // with the newest message time on screen then, threads with the newest reply time then.
  private readonly unsentReads = new Map<string, string>();
  private readonly unsentThreadReads = new Map<string, { channelId: string; seen: string }>();
  // Thread reads on their way to the service: thread parent id → conversation id.
  private readonly threadReadsGoing = new Map<string, string>();
  private readonly readsGoing = new Set<string>();
  // The stored ones are read: until then nothing is written over them.
  private readsRestored = false;
  private streamUp = false;
  private streamEverUp = false;
  private appearanceShown: string | null = null;
  private appearanceUndo: () => void = () => {};
  private linksStarted = false;

  constructor(options: ChatSessionOptions) {
    this.o = options;
    this.store = options.store;
  }

  get state(): ChatState {
    return this.store.state;
  }

  private readonly dispatch = (action: ChatAction): void => {
    if (this.alive) this.store.dispatch(action);
  };

  private later(ms: number, run: () => void): Timer {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      if (this.alive) run();
    }, ms);
    this.timers.add(timer);
    return timer;
  }

  private cancel(timer: Timer | null): void {
    if (timer === null) return;
    clearTimeout(timer);
    this.timers.delete(timer);
  }

  // ---- mounting -------------------------------------------------------------------

  start(view: ChatSessionView): void {
    const { page, socket } = this.o;
    this.view = view;
    this.alive = true;
    this.focused = page.doc.hasFocus();
    this.cleanups.push(this.store.subscribe((state, before) => this.changed(state, before)));

    const ready = this.o.cache.readySnapshot();
    if (ready === null) void this.readSnapshot();
    void this.restoreReads();
    page.onUploadLand((m) => this.dispatch({ type: "upsert", message: m }));
    page.bindOutbox();
    page.bindDrafts();
    this.cleanups.push(socket.onStatus((usable) => this.streamStatus(usable)));
    this.cleanups.push(socket.on((frame) => this.handleFrame(frame)));
    socket.onReconnect = () => void this.load();
    socket.onRefused = (reason) => {
      if (reason === "removed" && this.alive) this.view.onReason({ kind: "removed" });
    };
    this.cleanups.push(page.onNotificationLink((link) => this.openLink(link)));

    const tickle = () => socket.tickle();
    const focus = () => this.setFocused(true);
    const blur = () => this.setFocused(false);
    page.win.addEventListener("online", tickle);
    page.win.addEventListener("focus", tickle);
    page.win.addEventListener("focus", focus);
    page.win.addEventListener("blur", blur);
    page.doc.addEventListener("visibilitychange", tickle);
    // The window's focus events can pass unseen (the page may gain focus
    // before its first event, or with no window manager to send one): what
    // the user does in the page, or its visibility changing, reads the
    // document's focus again.
    const recheck = () => this.setFocused(page.doc.hasFocus());
    page.win.addEventListener("pointerdown", recheck, true);
    page.win.addEventListener("keydown", recheck, true);
    page.doc.addEventListener("visibilitychange", recheck);
    this.cleanups.push(() => {
      page.win.removeEventListener("online", tickle);
      page.win.removeEventListener("focus", tickle);
      page.win.removeEventListener("focus", focus);
      page.win.removeEventListener("blur", blur);
      page.doc.removeEventListener("visibilitychange", tickle);
      page.win.removeEventListener("pointerdown", recheck, true);
      page.win.removeEventListener("keydown", recheck, true);
      page.doc.removeEventListener("visibilitychange", recheck);
    });
    // Read ahead of the mount: shown with no wait, so the first frame is the
    // workspace. The stream and the saved list, like the load, start once that
    // frame is drawn: their answers and the renders they cause would hold it back.
    const reach = () => {
      socket.connect();
      void this.loadSaved();
    };
    if (ready) {
      this.applySnapshot(ready);
      void this.snapshotDrawn?.then(() => {
        if (this.alive) reach();
      });
    } else reach();
    void this.load();
  }

  stop(): void {
    if (!this.alive) return;
    const { page, socket } = this.o;
    this.alive = false;
    this.loadRun += 1;
    this.reloadRun += 1;
    for (const cleanup of this.cleanups.splice(0)) cleanup();
    socket.onReconnect = () => {};
    socket.onRefused = () => {};
    socket.close();
    page.unbindOutbox();
    page.unbindDrafts();
    page.onUploadLand(null);
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    this.typingTimers.clear();
    this.appearanceUndo();
    page.setUnread(0);
  }

  /** Leaves the access screen and loads again. */
  retry(): void {
    if (!this.alive) return;
    this.view.onReason(null);
    void this.load();
  }

  private setLoaded(): void {
    const first = !this.loaded;
    this.loaded = true;
    this.view.onLoaded();
    if (first) {
      this.changed(this.state, null);
      void this.startLinks();
    }
  }

  private streamStatus(usable: boolean): void {
    this.streamUp = usable;
    this.dispatch({ type: "connected", value: usable });
    if (!usable || !this.alive) return;
    this.o.page.resumeOutbox();
    // Back after an outage, the reload that follows decides which kept reads still hold.
    if (!this.streamEverUp) {
      this.streamEverUp = true;
      this.flushReads();
    }
  }

  private setFocused(on: boolean): void {
    if (this.focused === on) return;
    this.focused = on;
    this.checkRead();
  }

  // ---- loading --------------------------------------------------------------------------

  /** The whole load; a reconnection or Retry replaces one still running or waiting. */
  async load(): Promise<void> {
    if (!this.alive) return;
    const run = ++this.loadRun;
    this.cancel(this.loadRetry);
    this.loadRetry = null;
    const stale = () => !this.alive || run !== this.loadRun;
    const { api, user } = this.o;
    // The snapshot on the screen is drawn first: the answers, read and parsed
    // meanwhile, would hold that frame back.
    if (this.snapshotDrawn) {
      await this.snapshotDrawn;
      if (stale()) return;
    }
    try {
      // The channel page is the large one (every channel's member list): the people the
      // direct messages name are asked for while it is still on its way.
      const channelPage = api.conversations({ kind: "channel", limit: FIRST_PAGE });
      // Its failure is read where it is awaited; until then it counts as handled.
      void channelPage.catch(() => {});
      const [dms, people, prefs] = await Promise.all([
        api.conversations({ kind: "dm", limit: FIRST_PAGE }),
        api.peoplePage({ limit: PEOPLE_PAGE }),
        api.preferences(),
      ]);
      if (stale()) return;
      const peopleListed = new Set(validPeople(people.items).map((p) => p.userId));
      const dmMembers = validChannels(dms.items).flatMap((c) => (Array.isArray(c.memberIds) ? c.memberIds : []));
      const missingPeople = missingIds([user.id, ...dmMembers], (id) => peopleListed.has(id) || owns(this.state.people, id));
      const morePeopleAsked = missingPeople.length ? api.peoplePage({ ids: missingPeople, limit: missingPeople.length }) : null;
      void morePeopleAsked?.catch(() => {});
      const channels = await channelPage;
      if (stale()) return;
      const listed = new Set([...channels.items, ...dms.items].map((c) => c?.id));
      // The workspace's default channel opens when nothing else is chosen: the pages, newest
      // activity first, may hold none of it.
      const missingConversations = missingIds(
        [...starredIds(prefs), this.state.active, this.o.workspace.defaultChannelId],
        (id) => listed.has(id),
      );
      const [moreConversations, morePeople] = await Promise.all([
        missingConversations.length ? api.conversations({ ids: missingConversations }) : null,
        morePeopleAsked,
      ]);
      if (stale()) return;
      const found = [...validChannels(channels.items), ...validChannels(dms.items), ...validChannels(moreConversations?.items)];
      // The conversation on screen may have changed meanwhile (the snapshot came, the user
      // opened one): it stays unless the service no longer gives it.
      const looking = await this.conversationOnScreen(found);
      if (stale()) return;
      this.fetchedOnce = true;
      // A snapshot read beside the load may have come first: its frame goes to the
      // screen before the answer replaces it.
      if (this.snapshotDrawn) {
        await this.snapshotDrawn;
        if (stale()) return;
      }
      this.dispatch({
        type: "load",
        people: [...validPeople(people.items), ...validPeople(morePeople?.items)],
        channels: [...found, ...looking],
        cursors: { channel: channels.nextCursor ?? null, dm: dms.nextCursor ?? null },
        peopleTotal: typeof people.total === "number" ? people.total : null,
      });
      this.dispatch({ type: "prefs", prefs });
      this.setLoaded();
      // The service answers: what waited for it goes, in the order written.
      this.o.page.resumeOutbox();
      this.flushReads();
      this.later(PREFETCH_AFTER_MS, () => void this.prefetch());
      this.refreshActivity();
      void this.loadScheduled();
    } catch (failure) {
      if (stale()) return;
      if (unreachable(failure)) {
        let snapshot: Snapshot | undefined;
        if (Object.keys(this.state.channels).length === 0) {
          snapshot = await this.o.cache.firstSnapshot();
          if (stale()) return;
          if (snapshot && Object.keys(this.state.channels).length === 0) this.applySnapshot(snapshot);
        }
        if (Object.keys(this.state.channels).length > 0 || snapshot) {
          this.loadRetry = this.later(OFFLINE_RETRY_MS, () => void this.load());
          return;
        }
      }
      this.view.onReason(reasonOf(failure));
    }
  }

  /** The open conversation when `found` lacks it, fetched by id; the answer is read after the wait. */
  private async conversationOnScreen(found: readonly Channel[]): Promise<Channel[]> {
    const listed = new Set(found.map((c) => c.id));
    const fetched: Channel[] = [];
    // The user may open another one while the first is asked for: a few rounds at most.
    for (let round = 0; round < 3; round++) {
      const active = this.state.active;
      if (!this.alive || active === null || listed.has(active)) break;
      listed.add(active);
      try {
        const answer = await this.o.api.conversations({ ids: [active] });
        fetched.push(...validChannels(answer.items));
      } catch {
        // Left to the load's own rule: it falls back to the default conversation.
        break;
      }
    }
    return fetched;
  }

  /** Read beside the first load: shows the last session when it comes before anything else. */
  private async readSnapshot(): Promise<void> {
    const snapshot = await this.o.cache.firstSnapshot();
    if (!this.alive || !snapshot || this.fetchedOnce) return;
    if (Object.keys(this.state.channels).length > 0) return;
    this.applySnapshot(snapshot);
  }

  private applySnapshot(snapshot: Snapshot): void {
    this.dispatch({
      type: "load",
      people: snapshot.people,
      channels: snapshot.channels,
      keepActive: snapshot.active,
      fromCache: true,
    });
    if (snapshot.prefs) this.dispatch({ type: "prefs", prefs: snapshot.prefs });
    this.dispatch({ type: "saved", ids: snapshot.saved });
    this.setLoaded();
    this.snapshotDrawn ??= this.frameDrawn();
    // Read and decoded only once the snapshot's first frame is drawn.
    void this.snapshotDrawn.then(() => {
      if (this.alive) void this.restoreMembers();
    });
  }

  /**
   * Settles once the frame after this moment has been drawn (a frame callback
   * runs before its frame), or after a while when no frame comes.
   */
  private frameDrawn(): Promise<void> {
    return new Promise((drawn) => {
      this.later(SNAPSHOT_FRAME_WAIT_MS, drawn);
      const frame = globalThis.requestAnimationFrame;
      // What waits for it runs after that frame's callbacks, not among them.
      if (typeof frame === "function") frame(() => frame(() => this.later(0, drawn)));
      else this.later(0, drawn);
    });
  }

  /** Puts back the member lists the snapshot's channels were shown without, unless the service answered first. */
  private async restoreMembers(): Promise<void> {
    const members = await this.o.cache.snapshotMembers();
    if (!this.alive || !members || this.fetchedOnce) return;
    const channels = Object.values(this.state.channels);
    const restored = withMembers(channels, members);
    if (restored.every((c, i) => c === channels[i])) return;
    this.dispatch({ type: "load", people: [], channels: restored, keepActive: this.state.active, fromCache: true });
  }

  private async loadSaved(): Promise<void> {
    try {
      const saved = await this.o.api.saved();
      const ids = Array.isArray(saved) ? saved.filter(isMessage).map((m) => m.id) : [];
      this.dispatch({ type: "saved", ids });
    } catch {
      this.dispatch({ type: "saved", ids: [] });
    }
  }

  /** The first pages of both lists again, after the service said they changed. */
  private async reloadConversations(): Promise<void> {
    const run = ++this.reloadRun;
    const { api } = this.o;
    const channels = this.state.channels;
    try {
      const [c, d] = await Promise.all([
        api.conversations({ kind: "channel", limit: reloadLimit(channels, "channel") }),
        api.conversations({ kind: "dm", limit: reloadLimit(channels, "dm") }),
      ]);
      if (!this.alive || run !== this.reloadRun) return;
      const listed = new Set([...c.items, ...d.items].map((x) => x?.id));
      const starred = missingIds(starredIds(this.state.prefs), (id) => listed.has(id));
      const more = starred.length ? await api.conversations({ ids: starred }) : null;
      if (!this.alive || run !== this.reloadRun) return;
      this.dispatch({
        type: "refreshConversations",
        channels: [...validChannels(c.items), ...validChannels(d.items), ...validChannels(more?.items)],
        cursors: { channel: c.nextCursor ?? null, dm: d.nextCursor ?? null },
      });
    } catch (failure) {
      if (!this.alive || run !== this.reloadRun) return;
      // A blip of the connection: the next change or reconnection reloads anyway.
      if (unreachable(failure)) return;
      this.view.onReason(reasonOf(failure));
    }
  }

  private async prefetch(): Promise<void> {
    const queue = prefetchOrder(this.state);
    const worker = async () => {
      for (let id = queue.shift(); id !== undefined && this.alive; id = queue.shift()) {
        if (this.state.fresh.has(id)) continue;
        await this.latestPage(id);
      }
    };
    await Promise.all(Array.from({ length: PREFETCH_WORKERS }, worker));
  }

  /** Fetches a conversation's latest page into the store; failures are left to the next trigger. */
  private async latestPage(channelId: string): Promise<void> {
    const asked = Date.now();
    try {
      const page = await this.o.api.messages(channelId);
      this.dispatch({
        type: "page",
        channelId,
        messages: Array.isArray(page?.messages) ? page.messages : [],
        hasMore: page?.hasMore === true,
        older: false,
        asked,
      });
    } catch {
      // Background work fails silently.
    }
  }

  /** One conversation again, a second after a reply in it; one waiting per conversation. */
  private refreshConversation(channelId: string): void {
    if (this.refreshing.has(channelId)) return;
    this.refreshing.add(channelId);
    this.later(REFRESH_AFTER_MS, async () => {
      this.refreshing.delete(channelId);
      const asked = Date.now();
      try {
        const answer = await this.o.api.conversations({ ids: [channelId] });
        if (!this.alive) return;
        const known = own(this.state.channels, channelId);
        const readAt = threadReadTimes.get(channelId);
        // The answer may not know of a thread read made here: one made after it was asked,
        // or one the service has not taken yet.
        const readHere = (readAt !== undefined && readAt > asked) || this.threadReadWaits(channelId);
        const channels = validChannels(answer.items).map((c) =>
          c.id === channelId && known && readHere ? { ...c, threadUnreadCount: known.threadUnreadCount } : c,
        );
        this.dispatch({ type: "conversations", channels });
      } catch {
        // Retried by the next reply.
      }
    });
  }

  /** The unread activity count again, a second later; never after the service answered 404. */
  private refreshActivity(): void {
    if (this.activityWaiting || this.activityGone) return;
    this.activityWaiting = true;
    this.later(REFRESH_AFTER_MS, async () => {
      this.activityWaiting = false;
      const asked = Date.now();
      try {
        const answer = await this.o.api.activityUnread();
        const count = typeof answer?.count === "number" ? answer.count : 0;
        this.dispatch({ type: "activityUnread", count, more: Boolean(answer?.more), asked });
      } catch (failure) {
        if (failure instanceof ApiError && failure.status === 404) this.activityGone = true;
      }
    });
  }

  private async loadScheduled(): Promise<void> {
    try {
      const list = await this.o.api.scheduled();
      if (Array.isArray(list)) this.dispatch({ type: "scheduled", list });
    } catch {
      // Asked again on the next "chat.scheduled" or timer.
    }
  }

  private async scheduledDue(): Promise<void> {
    const due = dueConversations(this.state.scheduled, Date.now());
    await this.loadScheduled();
    await Promise.all(due.map((id) => this.latestPage(id)));
  }

  /** The next page of a conversation list. */
  moreConversations = (kind: ChannelKind): void => {
    const cursor = this.state.cursors[kind];
    if (typeof cursor !== "string" || this.pagesLoading.has(kind) || !this.alive) return;
    this.pagesLoading.add(kind);
    this.o.api.conversations({ kind, limit: FIRST_PAGE, cursor }).then(
      (page) => {
        this.pagesLoading.delete(kind);
        this.dispatch({ type: "conversations", channels: validChannels(page.items), kind, cursor: page.nextCursor ?? null });
      },
      () => this.pagesLoading.delete(kind),
    );
  };

  /** Shows any message: from a loaded list, else with the page around it. */
  openMessage = (messageId: string): void => {
    void this.showMessage(messageId);
  };

  private async showMessage(messageId: string): Promise<void> {
    if (!this.alive) return;
    for (const [channelId, list] of Object.entries(this.state.messages)) {
      if (!list.some((m) => m.id === messageId)) continue;
      this.dispatch({ type: "open", id: channelId });
      this.dispatch({ type: "focus", focus: { channelId, messageId, replyId: null, at: Date.now() } });
      return;
    }
    const { api } = this.o;
    try {
      const asked = Date.now();
      const around = await api.around(messageId);
      if (!this.alive) return;
      const channelId = around.channelId;
      if (!owns(this.state.channels, channelId)) {
        const found = await api.conversations({ ids: [channelId] });
        this.dispatch({ type: "conversations", channels: validChannels(found.items) });
      }
      this.dispatch({
        type: "around",
        channelId,
        messages: around.messages,
        hasMore: around.hasMore,
        hasNewer: around.hasNewer,
        asked,
      });
      this.dispatch({ type: "open", id: channelId });
      const replyId = typeof around.replyId === "string" && around.replyId !== "" ? around.replyId : null;
      this.dispatch({ type: "focus", focus: { channelId, messageId: around.messageId, replyId, at: Date.now() } });
      if (replyId) this.dispatch({ type: "pane", pane: { kind: "thread", id: around.messageId, reply: replyId } });
    } catch (failure) {
      if (!this.alive) return;
      const gone = failure instanceof ApiError && failure.status === 404;
      this.o.page.toastError(gone ? MESSAGE_GONE_TEXT : MESSAGE_FAILED_TEXT);
    }
  }

  // ---- frames ---------------------------------------------------------------------------

  handleFrame(frame: IncomingFrame): void {
    if (!this.alive) return;
    const f = frame as Record<string, unknown> & { type: string };
    const text = (key: string) => (typeof f[key] === "string" ? (f[key] as string) : null);
    switch (f.type) {
      case "ready":
        this.dispatch({ type: "online", ids: Array.isArray(f.online) ? f.online.filter((id) => typeof id === "string") : [] });
        return;
      case "chat.status": {
        const userId = text("userId");
        if (userId === null) return;
        this.dispatch({
          type: "status",
          userId,
          status: (text("status") as Person["status"]) ?? null,
          ...(f.custom !== undefined ? { custom: isObject(f.custom) ? (f.custom as never) : null } : {}),
          ...(typeof f.away === "boolean" ? { away: f.away } : {}),
        });
        return;
      }
      case "chat.presence": {
        const userId = text("userId");
        if (userId !== null) this.dispatch({ type: "presence", userId, online: f.online === true });
        return;
      }
      case "chat.channels":
        void this.reloadConversations();
        return;
      case "chat.scheduled":
        void this.loadScheduled();
        return;
      case "chat.reminder":
        if (isMessage(f.message)) this.reminder(f.message);
        return;
      case "chat.reacted":
        this.reacted(f);
        return;
      case "chat.read": {
        const channelId = text("channelId");
        if (channelId !== null) this.dispatch({ type: "read", channelId });
        return;
      }
      case "chat.message":
        if (isMessage(f.message)) this.message(f.message, f.notify === true);
        return;
      case "chat.message.updated":
        if (isMessage(f.message)) this.dispatch({ type: "upsert", message: f.message, at: Date.now() });
        return;
      case "chat.reaction": {
        const messageId = text("messageId");
        const channelId = text("channelId");
        if (messageId === null || channelId === null || !Array.isArray(f.reactions)) return;
        this.dispatch({ type: "reactions", messageId, channelId, threadId: text("threadId"), reactions: f.reactions });
        return;
      }
      case "chat.typing": {
        const channelId = text("channelId");
        const userId = text("userId");
        if (channelId === null || userId === null) return;
        const key = scopeKey(channelId, text("threadId"));
        this.dispatch({ type: "typing", key, userId, name: text("name") ?? "" });
        this.restartTyping(key, userId);
        return;
      }
    }
  }

  private restartTyping(key: string, userId: string): void {
    const id = `${key}/${userId}`;
    this.cancel(this.typingTimers.get(id) ?? null);
    this.typingTimers.set(
      id,
      this.later(TYPING_SHOWN_MS, () => {
        this.typingTimers.delete(id);
        this.dispatch({ type: "typingDone", key, userId });
      }),
    );
  }

  private endTyping(key: string, userId: string): void {
    const id = `${key}/${userId}`;
    this.cancel(this.typingTimers.get(id) ?? null);
    this.typingTimers.delete(id);
    this.dispatch({ type: "typingDone", key, userId });
  }

  private message(m: Message, notify: boolean): void {
    const { me } = this.state;
    const mine = m.senderId === me;
    if (mine && m.file && this.o.page.deferUpload(m)) return;
    this.dispatch({ type: "upsert", message: m, at: Date.now() });
    this.endTyping(scopeKey(m.channelId, m.threadId), m.senderId);
    if (mine) return;

    const state = this.state;
    if (!owns(state.channels, m.channelId)) void this.fetchConversation(m.channelId);
    const threadId = parentOf(m);
    const inView = this.focused && state.active === m.channelId;
    const threadInView =
      threadId !== null && this.focused && state.pane?.kind === "thread" && state.pane.id === threadId;
    if (threadId === null && !inView) this.dispatch({ type: "unread", channelId: m.channelId, mention: notify });

    if (threadId !== null) {
      if (threadInView) {
        this.o.api.threadRead(threadId).catch(() => {});
      } else {
        const parent = loadedParent(state, m);
        if (parent && followsThread(parent, m, me)) {
          this.dispatch({ type: "threadReply", channelId: m.channelId, threadId });
          this.refreshActivity();
          if (owns(this.state.channels, m.channelId)) this.refreshConversation(m.channelId);
        } else if (!parent && owns(this.state.channels, m.channelId)) {
          // Whether the user follows it is the service's to say: its counts come with the conversation.
          this.refreshActivity();
          this.refreshConversation(m.channelId);
        }
      }
    } else if (notify || (typeof m.body === "string" && m.body.includes(`<@${me}>`))) {
      this.refreshActivity();
    }

    if (notify && !inView && !threadInView) this.o.page.notify(this.o.notices.message(m, this.state), this.state.prefs);
  }

  private async fetchConversation(channelId: string): Promise<void> {
    try {
      const found = await this.o.api.conversations({ ids: [channelId] });
      this.dispatch({ type: "conversations", channels: validChannels(found.items) });
    } catch {
      // The next list reload brings it.
    }
  }

  private reminder(m: Message): void {
    // The service no longer lists a reminder once it fired.
    this.dispatch({ type: "reminderFired" });
    const { notice, toast } = this.o.notices.reminder(m, this.state);
    this.o.page.notify(notice, this.state.prefs);
    this.o.page.toastMail(toast, { label: "View", onClick: () => this.openMessage(m.id) });
  }

  private reacted(f: Record<string, unknown>): void {
    this.refreshActivity();
    const messageId = typeof f.messageId === "string" ? f.messageId : null;
    const channelId = typeof f.channelId === "string" ? f.channelId : null;
    if (f.notify !== true || messageId === null) return;
    const state = this.state;
    const threadId = typeof f.threadId === "string" && f.threadId !== "" ? f.threadId : null;
    const looking =
      this.focused &&
      (threadId !== null ? state.pane?.kind === "thread" && state.pane.id === threadId : state.active === channelId);
    if (looking) return;
    const { notice, toast } = this.o.notices.reacted({ ...f, messageId } as ReactedFrame, state);
    this.o.page.notify(notice, state.prefs);
    this.o.page.toastMail(toast, { label: "View", onClick: () => this.openMessage(messageId) });
  }

  // ---- following the store ---------------------------------------------------------------

  private changed(state: ChatState, before: ChatState | null): void {
    if (!this.alive) return;
    this.follow(state, before);
    // Last: a read dispatched here runs this again for the newer state, which
    // must come after everything done for this one (or the tray goes back).
    this.checkRead();
  }

  private follow(state: ChatState, before: ChatState | null): void {
    const tray = trayCount(state.channels);
    if (tray !== this.trayShown) {
      this.trayShown = tray;
      this.o.page.setUnread(tray);
    }
    if (!before || state.scheduled !== before.scheduled) this.armScheduled();
    if (
      !before ||
      state.messages !== before.messages ||
      state.threads !== before.threads ||
      state.parents !== before.parents ||
      state.channels !== before.channels ||
      state.people !== before.people
    ) {
      this.cancel(this.peopleTimer);
      this.peopleTimer = this.later(PEOPLE_FILL_MS, () => void this.fillPeople());
    }
    if (!this.loaded) return;
    if (
      !before ||
      state.people !== before.people ||
      state.channels !== before.channels ||
      state.prefs !== before.prefs ||
      state.saved !== before.saved ||
      state.active !== before.active
    ) {
      this.cancel(this.snapshotTimer);
      this.snapshotTimer = this.later(SNAPSHOT_SAVE_MS, () => this.saveSnapshot());
    }
    if (before && state.messages !== before.messages) {
      for (const [id, list] of Object.entries(state.messages)) {
        if (own(before.messages, id) !== list) this.changedLists.add(id);
      }
      this.cancel(this.messagesTimer);
      this.messagesTimer = this.later(MESSAGES_SAVE_MS, () => this.saveMessages());
    }
    const key = appearanceKey(state.prefs);
    if (key !== null && key !== this.appearanceShown && state.prefs) {
      this.appearanceShown = key;
      this.appearanceUndo();
      this.appearanceUndo = this.o.page.applyAppearance(state.prefs);
    }
  }

  private saveSnapshot(): void {
    const s = this.state;
    if (Object.keys(s.channels).length === 0) return;
    void this.o.cache.saveSnapshot({
      people: Object.values(s.people),
      channels: Object.values(s.channels),
      prefs: s.prefs,
      saved: s.saved ? [...s.saved] : [],
      active: s.active,
    });
  }

  private saveMessages(): void {
    const s = this.state;
    const lists = new Map<string, readonly Message[]>();
    for (const id of this.changedLists) {
      const list = own(s.messages, id);
      if (list && s.fresh.has(id)) lists.set(id, list);
    }
    this.changedLists.clear();
    if (lists.size) void this.o.cache.saveMessages(lists);
  }

  private checkRead(): void {
    // Not before the preferences are known: they may keep reads unreported.
    if (!this.loaded) return;
    const state = this.state;
    const id = state.active;
    if (id === null) return;
    if (!shouldMarkRead(state, this.focused, this.reported.get(id) ?? null)) return;
    this.reported.set(id, lastLoadedAt(state, id) ?? "");
    this.markRead(id);
  }

  /**
   * Reports a conversation read and shows it so. A read the stream could not
   * take is kept, with the newest message on screen then, until the stream is
   * back; across restarts too.
   */
  markRead = (channelId: string): void => {
    if (!this.alive) return;
    const seen = lastLoadedAt(this.state, channelId) ?? "";
    if (this.o.socket.send({ type: "read", channelId })) {
      if (this.unsentReads.delete(channelId)) this.saveReads();
    } else if (this.unsentReads.get(channelId) !== seen) {
      this.unsentReads.set(channelId, seen);
      this.saveReads();
    }
    this.dispatch({ type: "read", channelId });
  };

  /**
   * Reports a thread read and shows it so; the conversation's counts follow
   * from the service. A read the service could not take is kept, with the
   * newest reply on screen then, until it answers again.
   */
  markThreadRead = (channelId: string, threadId: string): void => {
    if (!this.alive) return;
    const replies = own(this.state.threads, threadId);
    const seen = replies?.length ? replies[replies.length - 1].createdAt : "";
    threadReadTimes.set(channelId, Date.now());
    this.dispatch({ type: "threadRead", channelId, threadId });
    void this.reportThreadRead(threadId, { channelId, seen }, false);
  };

  private async reportThreadRead(threadId: string, read: { channelId: string; seen: string }, kept: boolean): Promise<void> {
    const { api } = this.o;
    const { channelId } = read;
    this.threadReadsGoing.set(threadId, channelId);
    try {
      if (kept) {
        // Replies that came after the ones on screen then stay unread: nobody saw them.
        const page = await api.thread(threadId);
        if (!this.alive) return;
        const later = Array.isArray(page?.replies)
          ? page.replies.some((m) => isMessage(m) && m.senderId !== this.state.me && m.createdAt > read.seen)
          : false;
        if (later) {
          this.forgetThreadRead(threadId, read);
          return;
        }
        threadReadTimes.set(channelId, Date.now());
      }
      await api.threadRead(threadId);
      if (!this.alive) return;
      if (kept) this.dispatch({ type: "threadRead", channelId, threadId });
      this.forgetThreadRead(threadId, null);
      const answer = await api.conversations({ ids: [channelId] });
      this.dispatch({ type: "conversations", channels: validChannels(answer.items) });
    } catch (failure) {
      if (!this.alive) return;
      if (isRetryable(failure)) {
        if (!kept) {
          this.unsentThreadReads.set(threadId, read);
          this.saveReads();
        }
      } else this.forgetThreadRead(threadId, read);
    } finally {
      this.threadReadsGoing.delete(threadId);
    }
  }

  /** Whether a thread read of the conversation is on its way to the service or kept until it answers. */
  private threadReadWaits(channelId: string): boolean {
    for (const c of this.threadReadsGoing.values()) if (c === channelId) return true;
    for (const read of this.unsentThreadReads.values()) if (read.channelId === channelId) return true;
    return false;
  }

  /** Drops a kept thread read (only that one when `read` is given: a newer one stays). */
  private forgetThreadRead(threadId: string, read: { channelId: string; seen: string } | null): void {
    const kept = this.unsentThreadReads.get(threadId);
    if (!kept || (read !== null && kept !== read)) return;
    this.unsentThreadReads.delete(threadId);
    this.saveReads();
  }

  /** Takes in the reads a previous run kept; those made since stay as they are. */
  private async restoreReads(): Promise<void> {
    const stored = await this.o.cache.reads();
    if (!this.alive) return;
    const before = this.unsentReads.size + this.unsentThreadReads.size;
    for (const [channelId, seen] of Object.entries(stored?.conversations ?? {})) {
      if (!this.unsentReads.has(channelId)) this.unsentReads.set(channelId, seen);
    }
    for (const [threadId, read] of Object.entries(stored?.threads ?? {})) {
      if (!this.unsentThreadReads.has(threadId)) this.unsentThreadReads.set(threadId, read);
    }
    this.readsRestored = true;
    if (before > 0) this.saveReads();
    this.flushReads();
  }

  private saveReads(): void {
    if (!this.readsRestored) return;
    void this.o.cache.saveReads({
      conversations: Object.fromEntries(this.unsentReads),
      threads: Object.fromEntries(this.unsentThreadReads),
    });
  }

  /**
   * Sends the reads kept while the service could not take them, once its view
   * of the conversations is known again. A conversation that got messages
   * after the ones on screen is read up to the one seen: the read frame would
   * cover what nobody saw. A thread that got replies from others keeps its
   * count.
   */
  private flushReads(): void {
    if (!this.fetchedOnce || !this.readsRestored) return;
    for (const [threadId, read] of [...this.unsentThreadReads]) {
      if (!this.threadReadsGoing.has(threadId)) void this.reportThreadRead(threadId, read, true);
    }
    const before = this.unsentReads.size;
    for (const [channelId, seen] of [...this.unsentReads]) {
      const c = own(this.state.channels, channelId);
      if (!c) {
        this.unsentReads.delete(channelId);
        continue;
      }
      if (typeof c.lastMessageAt === "string" && c.lastMessageAt > seen) {
        if (!this.readsGoing.has(channelId)) void this.reportReadUpTo(channelId, seen);
        continue;
      }
      if (!this.streamUp || !this.o.socket.send({ type: "read", channelId })) continue;
      this.unsentReads.delete(channelId);
      this.dispatch({ type: "read", channelId });
    }
    if (this.unsentReads.size !== before) this.saveReads();
  }

  /**
   * A kept read of a conversation where messages came after the one seen: the
   * service's read position goes to just before the first message from
   * someone else after it, so only what came since counts as unread.
   */
  private async reportReadUpTo(channelId: string, seen: string): Promise<void> {
    const { api } = this.o;
    this.readsGoing.add(channelId);
    const done = () => {
      // A newer read made meanwhile stays for its own turn.
      if (this.unsentReads.get(channelId) !== seen) return;
      this.unsentReads.delete(channelId);
      this.saveReads();
    };
    try {
      const read = own(this.state.channels, channelId)?.lastReadAt;
      // Nothing was on screen then; or the service already has it read that far (from another device, say).
      if (seen === "" || (typeof read === "string" && read >= seen)) return done();
      const first = await firstUnseen(api, channelId, seen, this.state.me);
      if (!this.alive || this.unsentReads.get(channelId) !== seen) return;
      if (first === null) {
        // Only the user's own messages came since: the whole conversation is read.
        if (!this.streamUp || !this.o.socket.send({ type: "read", channelId })) return;
        this.dispatch({ type: "read", channelId });
        return done();
      }
      // Further back than the pages looked at: the service's count stands.
      if (first === undefined) return done();
      await api.markUnread(channelId, first.id);
      if (!this.alive) return;
      done();
      const answer = await api.conversations({ ids: [channelId] });
      if (this.alive) this.dispatch({ type: "conversations", channels: validChannels(answer.items) });
    } catch (failure) {
      // Kept for the next answer of the service unless it refused.
      if (this.alive && !isRetryable(failure)) done();
    } finally {
      this.readsGoing.delete(channelId);
    }
  }

  private armScheduled(): void {
    this.cancel(this.scheduledTimer);
    this.scheduledTimer = null;
    const wait = scheduledDelay(this.state.scheduled, Date.now());
    if (wait === null) return;
    this.scheduledTimer = this.later(wait, () => {
      this.scheduledTimer = null;
      void this.scheduledDue();
    });
  }

  private async fillPeople(): Promise<void> {
    this.peopleTimer = null;
    const s = this.state;
    const scan = (m: unknown) => {
      if (!isObject(m) || this.scanned.has(m)) return;
      this.scanned.add(m);
      peopleOf(m as unknown as Message, this.wanted);
    };
    for (const list of Object.values(s.messages)) list.forEach(scan);
    for (const list of Object.values(s.threads)) list.forEach(scan);
    Object.values(s.parents).forEach(scan);
    for (const c of Object.values(s.channels) as Channel[]) {
      if (c.kind === "dm" && Array.isArray(c.memberIds)) for (const id of c.memberIds) this.wanted.add(id);
    }
    const ids: string[] = [];
    for (const id of this.wanted) {
      if (owns(s.people, id) || this.asked.has(id)) continue;
      ids.push(id);
      if (ids.length === IDS_PER_ASK) break;
    }
    if (ids.length === 0) return;
    for (const id of ids) this.asked.add(id);
    try {
      const page = await this.o.api.peoplePage({ ids, limit: ids.length });
      this.dispatch({ type: "people", people: validPeople(page.items) });
    } catch {
      for (const id of ids) this.asked.delete(id);
    }
  }

  // ---- message links ----------------------------------------------------------------------

  private async startLinks(): Promise<void> {
    if (this.linksStarted) return;
    this.linksStarted = true;
    const { page } = this.o;
    const take = async () => {
      // Only the newest link counts: opening each would look up every one.
      const newest = (await page.takeLinks()).at(-1);
      if (this.alive && newest !== undefined) this.openLink(newest);
    };
    await take();
    const unlisten = await page.onLinks(() => void take());
    // Left before the subscription was made: end it at once.
    if (!this.alive) unlisten();
    else this.cleanups.push(unlisten);
  }

  /** Opens a message link of this workspace; another workspace's link shows the hint. */
  openLink(link: string): void {
    const parsed = parseMessageLink(link);
    if (parsed) this.openMessageLink(parsed.workspaceId, parsed.messageId);
  }

  /**
   * Opens the message a link names, wherever the link was met (a message's
   * text, the host, a notification): a message of another workspace would be
   * looked up here by its id alone, so that link shows the hint instead.
   */
  openMessageLink = (workspaceId: string, messageId: string): void => {
    if (!this.alive) return;
    if (workspaceId !== this.o.workspace.id) {
      this.o.page.toastError(OTHER_WORKSPACE_TEXT);
      return;
    }
    this.openMessage(messageId);
  };
}
