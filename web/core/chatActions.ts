// Every change of the chat store, as the actions chatReducer takes.

import type { Cursors, Focus, Pane } from "./chatState";
import type {
  Availability,
  Channel,
  ChannelKind,
  CustomStatus,
  IsoTime,
  Message,
  Person,
  Preferences,
  Reaction,
  ScheduledMessage,
} from "./records";
import type { ScopeKey } from "./scopeKey";

export type ChatAction =
  | {
      type: "load";
      people: readonly Person[];
      channels: readonly Channel[];
      cursors?: Cursors;
      peopleTotal?: number | null;
      keepActive?: string | null;
      fromCache?: boolean;
    }
  | { type: "conversations"; channels: readonly Channel[]; kind?: ChannelKind; cursor?: string | null }
  | { type: "refreshConversations"; channels: readonly Channel[]; cursors: Cursors }
  | { type: "people"; people: readonly Person[] }
  | { type: "connected"; value: boolean }
  | { type: "online"; ids: readonly string[] }
  | { type: "presence"; userId: string; online: boolean }
  | {
      type: "status";
      userId: string;
      status: Availability | null;
      custom?: CustomStatus | null;
      away?: boolean;
    }
  | { type: "saved"; ids: readonly string[] | null }
  | { type: "save"; messageId: string; on: boolean }
  | { type: "holdUnread"; channelId: string; since: IsoTime }
  | { type: "open"; id: string }
  | { type: "pane"; pane: Pane | null }
  | {
      type: "page";
      channelId: string;
      messages: readonly Message[];
      hasMore: boolean;
      older: boolean;
      fromCache?: boolean;
      /**
       * When the page was asked for (ms): an empty latest page keeps what arrived after, and a
       * page asked before its list was replaced is dropped.
       */
      asked?: number;
      /** The oldest loaded message an older page was asked before: without it loaded, the page is dropped. */
      before?: string;
    }
  /** `asked`: when the stretch was asked for (ms); one asked before the list was last replaced is dropped. */
  | { type: "around"; channelId: string; messages: readonly Message[]; hasMore: boolean; hasNewer: boolean; asked?: number }
  /** `after`: the newest loaded message the page was asked after; `asked` as for "page". */
  | { type: "newerPage"; channelId: string; messages: readonly Message[]; hasNewer: boolean; after?: string; asked?: number }
  /** `asked`: when a newest page was asked for (ms), so that replies that came by frame since stay. */
  | { type: "thread"; parent: Message; replies: readonly Message[]; hasMore?: boolean; older?: boolean; asked?: number }
  | { type: "pending"; message: Message }
  | { type: "unpend"; clientId: string }
  /** `at`: when a frame brought it (ms), so that a latest page asked for before does not undo it. */
  | { type: "upsert"; message: Message; at?: number }
  | {
      type: "reactions";
      messageId: string;
      channelId: string;
      threadId: string | null;
      reactions: readonly Reaction[];
    }
  | { type: "typing"; key: ScopeKey; userId: string; name: string; at?: number }
  | { type: "typingDone"; key: ScopeKey; userId: string }
  | { type: "prefs"; prefs: Preferences | null }
  | { type: "focus"; focus: Focus | null }
  | { type: "scheduled"; list: readonly ScheduledMessage[] | null }
  | { type: "read"; channelId: string }
  | { type: "unread"; channelId: string; mention: boolean }
  | { type: "threadReply"; channelId: string; threadId: string }
  | { type: "threadRead"; channelId: string; threadId: string }
  | { type: "activityUnread"; count: number; more: boolean; asked: number }
  | { type: "activitySeen"; at?: number }
  | { type: "reminderFired" }
  | { type: "reminderSet" };

export type ChatDispatch = (action: ChatAction) => void;
