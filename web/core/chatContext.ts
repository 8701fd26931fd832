// The two ways views reach an open workspace: Chat for everything, Row for
// the slower-changing part that message rows read.

import { createContext } from "react";
import type { ChatDispatch } from "./chatActions";
import type { ChatState } from "./chatState";
import type { ApiClient } from "./apiClient";
import type { ChatSocket } from "./chatSocket";
import type { LocalCache } from "./localCache";
import type { ChannelKind } from "./records";
import type { PrefsSaver } from "../prefs/prefsSaver";
import type { RowSource } from "./rowSource";

export interface ChatContextValue {
  state: ChatState;
  dispatch: ChatDispatch;
  api: ApiClient;
  socket: ChatSocket;
  cache: LocalCache;
  /** Loads the next page of a conversation list. */
  moreConversations: (kind: ChannelKind) => void;
  /** Shows any message, loading its surroundings when needed. */
  openMessage: (messageId: string) => void;
  /** Reports a conversation read (kept until the stream can take it) and shows it so. */
  markRead: (channelId: string) => void;
  /** Reports a thread read (kept until the service can take it) and shows it so. */
  markThreadRead: (channelId: string, threadId: string) => void;
  /** Every change of the preferences, pause and focus goes through it. */
  prefsSaver: PrefsSaver;
}

export type RowState = Pick<ChatState, "me" | "workspace" | "people" | "channels" | "saved" | "prefs">;

/**
 * What message rows read. The value itself never changes while a workspace is
 * open: each row follows the source with a selection of its own (`useRowSelect`),
 * so a change reaches only the rows that show it.
 */
export interface RowContextValue {
  source: RowSource;
  dispatch: ChatDispatch;
  api: ApiClient;
  socket: ChatSocket;
  cache: LocalCache;
  openMessage: (messageId: string) => void;
  /** Opens the message a link in a text points to; a link into another workspace shows the hint. */
  openMessageLink: (workspaceId: string, messageId: string) => void;
}

export const Chat = createContext<ChatContextValue | null>(null);
Chat.displayName = "Chat";

export const Row = createContext<RowContextValue | null>(null);
Row.displayName = "Row";
