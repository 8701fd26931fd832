import { renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { Chat, Row, type ChatContextValue, type RowContextValue } from "./chatContext";
import type { IdMap } from "./idMap";
import type { Channel } from "./records";
import { aChannel } from "./testing/builders";
import { unreadConversations } from "./unreadConversations";
import { useChat } from "./useChat";
import { rowSource } from "./rowSource";
import { useRow } from "./useRow";
import { initialChatState, type ChatState } from "./chatState";
import { aWorkspace } from "./testing/builders";

describe("useChat and useRow", () => {
  it.each<[string, () => unknown, string]>([
    ["useChat", () => useChat(), "useChat outside <Chat.Provider>"],
    ["useRow", () => useRow(), "useRow outside <Row.Provider>"],
  ])("%s fails outside its provider", (_, hook, message) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(hook)).toThrow(message);
    error.mockRestore();
  });

  it("read the value their provider gives", () => {
    const chat = { state: {} } as ChatContextValue;
    const state = initialChatState("u1", aWorkspace());
    const row = { source: rowSource(() => state, () => () => {}), openMessage: () => {} } as unknown as RowContextValue;
    const wrapper = ({ children }: { children: ReactNode }) => (
      <Chat.Provider value={chat}>
        <Row.Provider value={row}>{children}</Row.Provider>
      </Chat.Provider>
    );
    const [readChat, readRow] = renderHook(() => [useChat(), useRow()] as const, { wrapper }).result.current;
    expect(readChat).toBe(chat);
    expect(readRow.openMessage).toBe(row.openMessage);
    const { me, workspace, people, channels, saved, prefs } = state;
    expect(readRow.state).toEqual({ me, workspace, people, channels, saved, prefs });
  });
});

describe("the rows' conversation map", () => {
  it("keeps the previous map while only counters change, and takes a new one when identity changes", () => {
    const start: IdMap<Channel> = { c1: aChannel({ id: "c1", myRole: "admin" }), d1: aChannel({ id: "d1", kind: "dm", memberIds: ["u1", "u2"] }) };
    let chat: ChatState = { ...initialChatState("u1", aWorkspace()), channels: start };
    const source = rowSource(() => chat, () => () => {});
    const result = {
      get current() {
        return source.getState().channels;
      },
    };
    const rerender = ({ channels }: { channels: IdMap<Channel> }) => {
      chat = { ...chat, channels };
    };
    expect(result.current).toBe(start);
    rerender({ channels: { ...start, c1: { ...start.c1, unreadCount: 5, mentionCount: 2, lastMessageAt: "x" } } });
    expect(result.current).toBe(start);
    const changes: Array<Partial<Channel>> = [
      { name: "renamed" },
      { isPrivate: true },
      { archived: true },
      { memberCount: 9 },
      { kind: "dm" },
      { myRole: "member" },
      { myRole: undefined },
      { isMember: false },
    ];
    for (const change of changes) {
      const next = { ...start, c1: { ...start.c1, ...change } };
      rerender({ channels: next });
      expect(result.current, JSON.stringify(change)).toBe(next);
      rerender({ channels: start });
    }
    const grown = { ...start, d1: { ...start.d1, memberIds: ["u1", "u2", "u3"] } };
    rerender({ channels: grown });
    expect(result.current).toBe(grown);
    const added = { ...grown, c2: aChannel({ id: "c2" }) };
    rerender({ channels: added });
    expect(result.current).toBe(added);
  });
});

describe("unreadConversations", () => {
  it("lists member conversations with something unread or active, most mentions first, then the latest", () => {
    const c = (id: string, over: Partial<Channel>) => aChannel({ id, ...over });
    const channels = {
      quiet: c("quiet", {}),
      active: c("active", { createdAt: "2024-12-01T09:00:00.000Z" }),
      late: c("late", { unreadCount: 1, lastMessageAt: "2025-01-01T10:00:00.000Z" }),
      early: c("early", { unreadCount: 3, lastMessageAt: "2025-01-01T08:00:00.000Z" }),
      noTime: c("noTime", { unreadCount: 1, lastMessageAt: null, createdAt: "2025-01-01T09:00:00.000Z" }),
      mentioned: c("mentioned", { unreadCount: 1, mentionCount: 2, lastMessageAt: "2025-01-01T07:00:00.000Z" }),
      muted: c("muted", { unreadCount: 4, mentionCount: 4, muted: true }),
      archived: c("archived", { unreadCount: 4, archived: true }),
      foreign: c("foreign", { unreadCount: 4, isMember: false }),
    };
    expect(unreadConversations(channels, "active").map((x) => x.id)).toEqual(["mentioned", "late", "noTime", "early", "active"]);
  });
});
