// Renders a view inside a live chat store with a fake client, so tests
// drive it through what it shows and read the store and the calls after.

import { act, render } from "@testing-library/react";
import { useReducer, useState, type ReactElement, type ReactNode } from "react";
import { vi } from "vitest";
import type { ApiClient } from "../apiClient";
import type { ChatAction } from "../chatActions";
import { Chat, Row, type ChatContextValue } from "../chatContext";
import { chatReducer } from "../chatReducer";
import { initialChatState, threadReadTimes, type ChatState } from "../chatState";
import type { ChatSocket } from "../chatSocket";
import type { LocalCache } from "../localCache";
import { rowSource } from "../rowSource";
import { aWorkspace } from "./builders";
import { PrefsSaver } from "../../prefs/prefsSaver";

export type FakeApi = { [K in keyof ApiClient]: ReturnType<typeof vi.fn> };

/** A client whose every method fails until a test gives it an answer. */
export function fakeApi(answers: Partial<Record<keyof ApiClient, (...args: never[]) => unknown>> = {}): FakeApi {
  return new Proxy({} as FakeApi, {
    get(target, key: string) {
      if (!(key in target)) {
        const given = (answers as Record<string, (...a: unknown[]) => unknown>)[key];
        (target as Record<string, unknown>)[key] = vi.fn(given ?? (async () => { throw new Error(`${key}: no answer`); }));
      }
      return (target as Record<string, unknown>)[key];
    },
  });
}

export interface ChatViewOptions {
  me?: string;
  state?: (s: ChatState) => ChatState;
  api?: FakeApi;
  socket?: Partial<ChatSocket>;
  cache?: Partial<LocalCache>;
  openMessage?: (id: string) => void;
  openMessageLink?: (workspaceId: string, messageId: string) => void;
}

export function renderInChat(view: ReactElement, options: ChatViewOptions = {}) {
  const api = options.api ?? fakeApi();
  const socket = { send: vi.fn(), ...options.socket } as unknown as ChatSocket;
  const cache = { messages: vi.fn(async () => null), ...options.cache } as unknown as LocalCache;
  const openMessage = options.openMessage ?? vi.fn();
  const openMessageLink = options.openMessageLink ?? vi.fn();
  const actions: ChatAction[] = [];
  const live: { state: ChatState; dispatch: (a: ChatAction) => void } = { state: null!, dispatch: () => {} };
  const start = (options.state ?? ((s) => s))(initialChatState(options.me ?? "u1", aWorkspace()));
  live.state = start;
  // The saver reads the state right after it dispatches, before React renders again.
  const prefsSaver = new PrefsSaver({
    api: api as unknown as ApiClient,
    getState: () => live.state,
    dispatch: (a) => live.dispatch(a),
  });

  const listeners = new Set<() => void>();
  const source = rowSource(
    () => live.state,
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  );

  function Provider({ children }: { children: ReactNode }) {
    const [state, reduce] = useReducer(chatReducer, start);
    const dispatch = (a: ChatAction) => {
      actions.push(a);
      live.state = chatReducer(live.state, a);
      reduce(a);
      for (const listener of [...listeners]) listener();
    };
    live.dispatch = dispatch;
    const value: ChatContextValue = {
      state,
      dispatch,
      api: api as unknown as ApiClient,
      socket,
      cache,
      moreConversations: () => {},
      openMessage,
      markRead: (channelId) => {
        socket.send({ type: "read", channelId });
        dispatch({ type: "read", channelId });
      },
      markThreadRead: (channelId, threadId) => {
        threadReadTimes.set(channelId, Date.now());
        dispatch({ type: "threadRead", channelId, threadId });
        const client = api as unknown as ApiClient;
        void (async () => {
          await client.threadRead(threadId);
          const answer = await client.conversations({ ids: [channelId] });
          dispatch({ type: "conversations", channels: answer.items });
        })().catch(() => undefined);
      },
      prefsSaver,
    };
    // As in the program, the rows' value stays the same: rows follow the source.
    const [row] = useState(() => ({ source, dispatch: (a: ChatAction) => live.dispatch(a), api: value.api, socket, cache, openMessage, openMessageLink }));
    return (
      <Chat.Provider value={value}>
        <Row.Provider value={row}>{children}</Row.Provider>
      </Chat.Provider>
    );
  }

  const rendered = render(view, { wrapper: Provider });
  return {
    ...rendered,
    api,
    socket: socket as unknown as { send: ReturnType<typeof vi.fn> },
    actions,
    openMessage,
    openMessageLink,
    get state() {
      return live.state;
    },
    dispatch: (a: ChatAction) => act(() => live.dispatch(a)),
  };
}
