// A chat session with everything around it faked: the REST calls answer
// what each test sets, the stream is driven by hand, and the page records
// the tray, notifications, toasts and links.

import { vi } from "vitest";
import type { ChatAction } from "../chatActions";
import type { ChatNotification } from "../notification";
import { ChatSession, type AccessReason, type ChatApi, type ChatSessionPage } from "../chatSession";
import { initialChatState } from "../chatState";
import { ChatStore } from "../chatStore";
import type { IdMap } from "../idMap";
import type { KeptReads, Snapshot } from "../localCache";
import type { IncomingFrame } from "../realtimeFrames";
import type { Channel, Message, Person, Preferences, Workspace } from "../records";
import { chatNotices } from "../../shell/start/chatNotices";
import { aPage, aUser, aWorkspace } from "./builders";

export const ME = "u1";
export const WS = "w1";

export function somePrefs(prefs: Preferences["prefs"] = {}): Preferences {
  return { prefs, pausedUntil: null, focusUntil: null };
}

/** Default answers: empty lists, empty preferences. */
export function fakeChatApi() {
  return {
    conversations: vi.fn(async (_q: Parameters<ChatApi["conversations"]>[0]) => aPage<Channel>([])),
    peoplePage: vi.fn(async (_q?: Parameters<ChatApi["peoplePage"]>[0]) => aPage<Person>([])),
    preferences: vi.fn(async () => somePrefs()),
    messages: vi.fn(async (_id: string) => ({ messages: [] as Message[], hasMore: false })),
    around: vi.fn(async (_id: string): Promise<Awaited<ReturnType<ChatApi["around"]>>> => {
      throw new Error("not set");
    }),
    activityUnread: vi.fn(async () => ({ count: 0, more: false })),
    scheduled: vi.fn(async () => [] as Awaited<ReturnType<ChatApi["scheduled"]>>),
    saved: vi.fn(async () => [] as Message[]),
    thread: vi.fn(async (_id: string): Promise<Awaited<ReturnType<ChatApi["thread"]>>> => {
      throw new Error("not set");
    }),
    threadRead: vi.fn(async (_id: string) => {}),
    markUnread: vi.fn(async (_channelId: string, _messageId: string) => {}),
  };
}

export function fakeSocket() {
  const frames = new Set<(f: IncomingFrame) => void>();
  const statuses = new Set<(v: boolean) => void>();
  const socket = {
    onReconnect: () => {},
    onRefused: (_reason: string) => {},
    connect: vi.fn(),
    close: vi.fn(),
    tickle: vi.fn(),
    /** Whether frames go out: false while the stream is down. */
    up: true,
    send: vi.fn((_frame: { type: "read"; channelId: string }): boolean => socket.up),
    on: vi.fn((l: (f: IncomingFrame) => void) => {
      frames.add(l);
      return () => frames.delete(l);
    }),
    onStatus: vi.fn((l: (v: boolean) => void) => {
      statuses.add(l);
      return () => statuses.delete(l);
    }),
    /** Delivers a frame as the stream would. */
    emit(frame: Record<string, unknown> & { type: string }) {
      for (const l of [...frames]) l(frame as IncomingFrame);
    },
    status(usable: boolean) {
      for (const l of [...statuses]) l(usable);
    },
    listeners: () => frames.size + statuses.size,
  };
  return socket;
}

export function fakePage(focused = true) {
  const win = new EventTarget();
  const doc = Object.assign(new EventTarget(), { hasFocus: () => focused });
  /** The document's focus changes without a focus event, as a window manager-less session may. */
  const setDocumentFocus = (on: boolean) => {
    focused = on;
  };
  const queued: string[] = [];
  let onQueued: (() => void) | null = null;
  let notificationRoad: ((link: string) => void) | null = null;
  const page = {
    bindOutbox: vi.fn(),
    unbindOutbox: vi.fn(),
    resumeOutbox: vi.fn(),
    bindDrafts: vi.fn(),
    unbindDrafts: vi.fn(),
    onUploadLand: vi.fn<(land: ((m: Message) => void) | null) => void>(),
    deferUpload: vi.fn((_m: Message) => false),
    setUnread: vi.fn<(n: number) => void>(),
    takeLinks: vi.fn(async () => queued.splice(0)),
    onLinks: vi.fn(async (cb: () => void) => {
      onQueued = cb;
      return () => {
        if (onQueued === cb) onQueued = null;
      };
    }),
    notify: vi.fn<(n: ChatNotification, prefs: Preferences | null) => void>(),
    onNotificationLink: vi.fn((road: (link: string) => void) => {
      notificationRoad = road;
      return () => {
        if (notificationRoad === road) notificationRoad = null;
      };
    }),
    /** The user clicks a notification that carries `link`. */
    clickNotification(link: string) {
      notificationRoad?.(link);
    },
    toastError: vi.fn<(text: string) => void>(),
    toastMail: vi.fn<(text: string, action: { label: string; onClick: () => void }) => void>(),
    applyAppearance: vi.fn((_p: Preferences) => () => {}),
    win: win as unknown as ChatSessionPage["win"],
    doc: doc as unknown as ChatSessionPage["doc"],
    /** The host queues a link and says so. */
    queueLink(link: string) {
      queued.push(link);
      onQueued?.();
    },
    listening: () => onQueued !== null,
    setDocumentFocus,
    /** A key press in the page. */
    press() {
      win.dispatchEvent(new Event("keydown"));
    },
    focus() {
      win.dispatchEvent(new Event("focus"));
    },
    blur() {
      win.dispatchEvent(new Event("blur"));
    },
  };
  return page;
}

export interface DriverOptions {
  focused?: boolean;
  snapshot?: Snapshot;
  /** The channels' member lists stored apart from the snapshot. */
  members?: IdMap<string[]>;
  /** The reads an earlier run kept. */
  reads?: KeptReads;
  workspace?: Partial<Workspace>;
}

export function chatSessionDriver({ focused = true, snapshot, members, reads, workspace }: DriverOptions = {}) {
  const store = new ChatStore(initialChatState(ME, aWorkspace({ id: WS, name: "Harbour", ...workspace })));
  const actions: ChatAction[] = [];
  const dispatch = store.dispatch;
  // Every action that reaches the store, in order.
  (store as { dispatch: ChatStore["dispatch"] }).dispatch = (action) => {
    actions.push(action);
    dispatch(action);
  };
  const api = fakeChatApi();
  const cache = {
    firstSnapshot: vi.fn(async () => snapshot),
    readySnapshot: vi.fn((): Snapshot | undefined | null => null),
    snapshotMembers: vi.fn(async () => members),
    saveSnapshot: vi.fn(async (_s: Snapshot) => {}),
    saveMessages: vi.fn(async (_m: Map<string, readonly Message[]>) => {}),
    reads: vi.fn(async () => reads),
    saveReads: vi.fn(async (_r: KeptReads) => {}),
  };
  const socket = fakeSocket();
  const page = fakePage(focused);
  const session = new ChatSession({
    user: aUser({ id: ME }),
    workspace: store.state.workspace,
    api: api as unknown as ChatApi,
    cache,
    socket,
    store,
    page: page as unknown as ChatSessionPage,
    notices: chatNotices,
  });
  const view = { loaded: false, reason: null as AccessReason | null };
  return {
    store,
    actions,
    api,
    cache,
    socket,
    page,
    session,
    view,
    start() {
      session.start({ onLoaded: () => (view.loaded = true), onReason: (r) => (view.reason = r) });
    },
    types: () => actions.map((a) => a.type),
    of<T extends ChatAction["type"]>(type: T) {
      return actions.filter((a): a is Extract<ChatAction, { type: T }> => a.type === type);
    },
  };
}
