// All conversation state of one open workspace: one immutable value that
// only chatReducer changes.

import { EMPTY_MAP, type IdMap } from "./idMap";
import type {
  Channel,
  IsoTime,
  Message,
  Person,
  Preferences,
  ScheduledMessage,
  Workspace,
} from "./records";

/** The side pane. */
export type ReadFrom = { channelId: string; since: string | null; count: number };

export type Pane =
  | { kind: "thread"; id: string; reply?: string }
  | { kind: "profile"; userId: string }
  | { kind: "search"; q: string }
  | { kind: "saved" | "threads" | "drafts" | "scheduled" };

export interface TypingEntry {
  name: string;
  /** Arrival time in ms. */
  at: number;
}

/** A conversation the user marked unread: reading it is not reported until another one opens. */
export interface UnreadHold {
  channelId: string;
  since: IsoTime;
}

/** A message to scroll to and flash once; `at` makes repeated requests distinct. */
export interface Focus {
  channelId: string;
  messageId: string;
  replyId: string | null;
  at: number;
}

/** A message as a frame brought it, and when (ms). */
export interface Arrival {
  message: Message;
  at: number;
}

/** Next-page cursors of the two conversation lists; null once a list is complete. */
export interface Cursors {
  channel?: string | null;
  dm?: string | null;
}

export interface ChatState {
  me: string;
  workspace: Workspace;
  people: IdMap<Person>;
  channels: IdMap<Channel>;
  /** Loaded top-level messages per conversation, ordered by `createdAt`. */
  messages: IdMap<readonly Message[]>;
  hasMore: IdMap<boolean>;
  /** Loaded replies per thread parent, ordered by `createdAt`. */
  threads: IdMap<readonly Message[]>;
  parents: IdMap<Message>;
  active: string | null;
  pane: Pane | null;
  typing: IdMap<IdMap<TypingEntry>>;
  online: ReadonlySet<string>;
  connected: boolean;
  prefs: Preferences | null;
  /** Optimistic copies owned by the outbox. */
  pending: readonly Message[];
  saved: ReadonlySet<string> | null;
  unreadHold: UnreadHold | null;
  /**
   * The unread the open conversation had when it was last marked read: a
   * conversation open at load is read before its view first renders.
   */
  readFrom: ReadFrom | null;
  /** Conversations fetched from the service since the last full load. */
  fresh: ReadonlySet<string>;
  /** Threads whose newest replies were fetched from the service since the last full load. */
  freshThreads: ReadonlySet<string>;
  cursors: Cursors;
  peopleTotal: number | null;
  threadMore: IdMap<boolean>;
  /** The loaded window ends before the conversation's newest message. */
  newer: IdMap<boolean>;
  /**
   * When each conversation's loaded list was last replaced by a stretch (the
   * time that stretch was asked for, in ms): pages asked before then belong
   * to a list that is gone.
   */
  replacedAt: IdMap<number>;
  /**
   * Top-level messages that came by frame lately, oldest first, with when they
   * came: a latest page asked for before one came was made before it too.
   */
  arrivals: readonly Arrival[];
  focus: Focus | null;
  activityUnread: number | null;
  activityMore: boolean;
  activitySeenAt: number;
  scheduled: readonly ScheduledMessage[] | null;
  /** Counts the reminders set or fired here, so lists of reminders know to load again. */
  remindersChanged: number;
}

const NO_IDS: ReadonlySet<string> = new Set();

export function initialChatState(me: string, workspace: Workspace): ChatState {
  return {
    me,
    workspace,
    people: EMPTY_MAP,
    channels: EMPTY_MAP,
    messages: EMPTY_MAP,
    hasMore: EMPTY_MAP,
    threads: EMPTY_MAP,
    parents: EMPTY_MAP,
    active: null,
    pane: null,
    typing: EMPTY_MAP,
    online: NO_IDS,
    connected: false,
    prefs: null,
    pending: [],
    saved: null,
    unreadHold: null,
    readFrom: null,
    fresh: NO_IDS,
    freshThreads: NO_IDS,
    cursors: {},
    peopleTotal: null,
    threadMore: EMPTY_MAP,
    newer: EMPTY_MAP,
    replacedAt: EMPTY_MAP,
    arrivals: [],
    focus: null,
    activityUnread: null,
    activityMore: false,
    activitySeenAt: 0,
    scheduled: null,
    remindersChanged: 0,
  };
}

/**
 * When a thread of a conversation was last marked read from the thread pane
 * (ms), page-wide: a conversation refresh asked for before that moment must
 * not bring back a stale thread count.
 */
export const threadReadTimes = new Map<string, number>();
