import { PrefsSaver } from "../../prefs/prefsSaver";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../../core/apiClient";
import { Chat, Row, type ChatContextValue, type RowContextValue } from "../../core/chatContext";
import { initialChatState } from "../../core/chatState";
import { ChatStore } from "../../core/chatStore";
import type { ChatSocket } from "../../core/chatSocket";
import type { LocalCache } from "../../core/localCache";
import type { Channel, Preferences } from "../../core/records";
import { aChannel, aPerson, aWorkspace } from "../../core/testing/builders";
import { fakeBridge } from "../../core/testing/fakeBridge";
import { TooltipProvider } from "../../ui/primitives/overlays";
import { stubLayoutObservers } from "../testing/layoutObservers";
import { toast } from "../../ui/toast";
import { findDm, openDm } from "../people/openDm";
import { WorkspaceLayout } from "./WorkspaceLayout";
import { rowSource } from "../../core/rowSource";

vi.mock("../../core/bridge", async () => (await import("../../core/testing/fakeBridge")).fakeBridgeModule);
vi.mock("../../ui/brand/MascotView", async () => (await import("../testing/screens")).fakeMascotModule);

const ME = "u1";

beforeAll(() => {
  stubLayoutObservers();
  window.matchMedia ??= ((query: string) => ({
    matches: false,
    media: query,
    addEventListener() {},
    removeEventListener() {},
    addListener() {},
    removeListener() {},
    onchange: null,
    dispatchEvent: () => false,
  })) as unknown as typeof window.matchMedia;
});

function somePrefs(prefs: Preferences["prefs"] = {}): Preferences {
  return { prefs, pausedUntil: null, focusUntil: null } as unknown as Preferences;
}

function mount(channels: Channel[], { prefs = somePrefs(), active = null as string | null, api: given = {} as Partial<ApiClient> } = {}) {
  // The main view asks for its conversation's latest page; here it never answers.
  const api: Partial<ApiClient> = { messages: () => new Promise(() => {}), ...given };
  const store = new ChatStore(initialChatState(ME, aWorkspace({ id: "w1", name: "Harbour Crew" })));
  store.dispatch({
    type: "load",
    people: [aPerson({ userId: ME, name: "Ana Ito" }), aPerson({ userId: "u2", name: "Ben Okafor" })],
    channels,
  });
  store.dispatch({ type: "prefs", prefs });
  if (active) store.dispatch({ type: "open", id: active });
  else if (store.state.active) store.dispatch({ type: "open", id: "" });
  const prefsSaver = new PrefsSaver({ api: api as ApiClient, getState: store.getState, dispatch: store.dispatch });
  const value = (): ChatContextValue => ({
    state: store.state,
    dispatch: store.dispatch,
    api: api as ApiClient,
    socket: { send() {}, tickle() {} } as unknown as ChatSocket,
    cache: {} as LocalCache,
    moreConversations: () => {},
    openMessage: () => {},
    markRead: () => {},
    markThreadRead: () => {},
    prefsSaver,
  });
  const source = rowSource(store.getState, (listener) => store.subscribe(listener));
  const row = (): RowContextValue =>
    ({
      source,
      dispatch: store.dispatch,
      api: api as ApiClient,
      socket: {} as ChatSocket,
      cache: {} as LocalCache,
      openMessage: () => {},
    }) as RowContextValue;
  const ui = () => (
    <TooltipProvider>
      <Chat.Provider value={value()}>
        <Row.Provider value={row()}>
          <WorkspaceLayout onSwitch={() => {}} onSignOut={() => {}} />
        </Row.Provider>
      </Chat.Provider>
    </TooltipProvider>
  );
  const view = render(ui());
  store.subscribe(() => view.rerender(ui()));
  return { store };
}

const rowOf = (id: string) => document.querySelector(`.bv-row[data-conversation="${id}"]`) as HTMLElement;

beforeEach(() => {
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("the first frame", () => {
  it("holds the sidebar's rows; the top bar, the rail and the open conversation come with the next", async () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((run) => frames.push(run));
    mount([aChannel({ id: "c-a", name: "alpha" })], { active: "c-a" });
    expect(rowOf("c-a")).toHaveTextContent("alpha");
    // Their places are kept: the sidebar does not move when they come.
    expect(document.querySelector("header.bv-topbar")).toBeEmptyDOMElement();
    expect(screen.getByRole("navigation", { name: "Views" })).toBeEmptyDOMElement();
    expect(document.querySelector(".bv-main")).toBeEmptyDOMElement();
    await act(async () => {
      for (let i = 0; i < 2; i++) for (const run of frames.splice(0)) run(0);
    });
    expect(screen.getByPlaceholderText("Search Harbour Crew")).toBeInTheDocument();
    expect(within(screen.getByRole("navigation", { name: "Views" })).getByRole("button", { name: "Home" })).toBeInTheDocument();
    expect(document.querySelector(".bv-main")).not.toBeEmptyDOMElement();
  });
});

describe("conversation rows", () => {
  it("carry active, unread and muted marks with their counts", () => {
    mount(
      [
        aChannel({ id: "c-open", name: "open", unreadCount: 3, mentionCount: 2 }),
        aChannel({ id: "c-new", name: "new", unreadCount: 3, mentionCount: 2, threadUnreadCount: 1 }),
        aChannel({ id: "c-muted", name: "muted", unreadCount: 5, mentionCount: 1, muted: true, threadUnreadCount: 2 }),
      ],
      { active: "c-open" },
    );
    const open = rowOf("c-open");
    expect(open).toHaveAttribute("data-active");
    expect(open).not.toHaveAttribute("data-unread");
    expect(open.querySelector(".bv-count")).toBeNull();

    const fresh = rowOf("c-new");
    expect(fresh).toHaveAttribute("data-unread");
    expect(fresh.querySelector(".bv-count")).toHaveTextContent("2");
    expect(within(fresh).getByLabelText("1 new reply in threads")).toBeInTheDocument();

    const muted = rowOf("c-muted");
    expect(muted).toHaveAttribute("data-muted");
    expect(muted).not.toHaveAttribute("data-unread");
    expect(muted.querySelector(".bv-count")).toBeNull();
    expect(within(muted).getByLabelText("2 new replies in threads")).toBeInTheDocument();
    expect(within(muted).getByRole("button", { name: "Unmute muted" })).toBeInTheDocument();
  });

  it("a click opens the conversation in the main view", () => {
    mount([aChannel({ id: "c-a", name: "alpha" }), aChannel({ id: "c-b", name: "bravo" })], { active: "c-a" });
    fireEvent.click(within(rowOf("c-b")).getByText("bravo"));
    expect(rowOf("c-b")).toHaveAttribute("data-active");
    expect(document.querySelector(".bv-main")).toHaveAttribute("data-conversation", "c-b");
  });

  it("offers the notes to self only while no conversation with the user alone exists", () => {
    mount([aChannel({ id: "c-a" })]);
    expect(document.querySelector(".bv-row-notes")).toHaveTextContent("Ana Ito (you)");
  });
});

describe("thread pane", () => {
  it("a new thread starts afresh: no load error of the last thread shows while it loads", async () => {
    const thread = vi.fn((id: string) => (id === "p1" ? Promise.reject(new Error("That thread is gone.")) : new Promise(() => {})));
    const { store } = mount([aChannel({ id: "c-a" })], { active: "c-a", api: { thread } as unknown as Partial<ApiClient> });
    act(() => store.dispatch({ type: "pane", pane: { kind: "thread", id: "p1" } }));
    const pane = () => within(screen.getByRole("complementary", { name: "Thread" }));
    await pane().findByText("That thread is gone.");
    act(() => store.dispatch({ type: "pane", pane: { kind: "thread", id: "p2" } }));
    expect(thread).toHaveBeenLastCalledWith("p2");
    expect(pane().getByText("Loading")).toBeInTheDocument();
    expect(pane().queryByText("That thread is gone.")).toBeNull();
  });
});

describe("window shortcuts", () => {
  it.each([
    ["Ctrl+K", { key: "k", ctrlKey: true }],
    ["Meta+Shift+K", { key: "K", metaKey: true, shiftKey: true }],
  ])("%s opens the switcher, default prevented", async (_name, chord) => {
    mount([aChannel({ id: "c-a", name: "alpha" })]);
    const event = new KeyboardEvent("keydown", { ...chord, bubbles: true, cancelable: true });
    await act(async () => {
      window.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
    expect(await screen.findByText("Jump to")).toBeInTheDocument();
  });

  it("Ctrl+/ opens the keyboard shortcuts sheet, default prevented", async () => {
    mount([aChannel({ id: "c-a" })]);
    const event = new KeyboardEvent("keydown", { key: "/", ctrlKey: true, bubbles: true, cancelable: true });
    await act(async () => {
      window.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
    const sheet = await screen.findByRole("dialog", { name: "Keyboard shortcuts" });
    expect(within(sheet).getByText("What the keyboard does in Velmo. Ctrl/ opens this from anywhere.")).toBeInTheDocument();
    expect(within(sheet).getByText("Jump to a conversation or a person")).toBeInTheDocument();
  });

  it("Ctrl+F puts the focus in the search field", async () => {
    mount([aChannel({ id: "c-a" })]);
    // The top bar's contents come with the frame after the sidebar's.
    const field = await screen.findByPlaceholderText("Search Harbour Crew");
    await act(async () => {
      fireEvent.keyDown(window, { key: "F", ctrlKey: true });
    });
    expect(document.activeElement).toBe(field);
  });

  it("Alt+Shift+↓ says all caught up when only the open conversation has news, else opens the next", async () => {
    const success = vi.spyOn(toast, "success");
    const { store } = mount([aChannel({ id: "c-a", unreadCount: 1 }), aChannel({ id: "c-b" })], { active: "c-a" });
    await act(async () => {
      fireEvent.keyDown(window, { key: "ArrowDown", altKey: true, shiftKey: true });
    });
    expect(success).toHaveBeenCalledWith("Nothing new anywhere — all caught up");
    await act(async () => {
      store.dispatch({ type: "conversations", channels: [aChannel({ id: "c-b", unreadCount: 2 })] });
    });
    await act(async () => {
      fireEvent.keyDown(window, { key: "ArrowDown", altKey: true, shiftKey: true });
    });
    expect(store.state.active).toBe("c-b");
  });
});

describe("permission banner", () => {
  it("asks under the top bar while the permission is not set up", async () => {
    fakeBridge.reset();
    fakeBridge.answer("notification_status", "notDetermined");
    mount([aChannel({ id: "c-a" })]);
    const banner = await screen.findByText("Velmo needs your permission to notify you about direct messages and mentions.");
    expect(banner.closest(".bv-notify-banner")?.previousElementSibling).toBe(document.querySelector(".bv-topbar"));
    expect(screen.getByRole("button", { name: "Enable notifications" })).toBeInTheDocument();
  });
});

describe("switcher look-ups", () => {
  it("adds channels that are not known yet and leaves known ones as they are", async () => {
    const browse = vi.fn(async () => ({
      items: [aChannel({ id: "c-a", name: "alpha", unreadCount: 5, mentionCount: 5 }), aChannel({ id: "c-far", name: "alps", isMember: false })],
      nextCursor: null,
    }));
    const peoplePage = vi.fn(async () => ({ items: [], nextCursor: null }));
    const { store } = mount([aChannel({ id: "c-a", name: "alpha" })], { api: { browse, peoplePage } as Partial<ApiClient> });
    await act(async () => {
      fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    });
    fireEvent.change(await screen.findByPlaceholderText("Jump to a channel or a person…"), { target: { value: "al" } });
    await vi.waitFor(() => expect(store.state.channels["c-far"]).toBeDefined());
    expect(browse).toHaveBeenCalledWith({ q: "al", limit: 20 });
    expect(store.state.channels["c-a"].mentionCount).toBe(0);
  });
});

describe("openDm", () => {
  it("makes the new conversation known before it opens it", async () => {
    const dm = aChannel({ id: "d-new", kind: "dm", name: null, memberIds: [ME, "u2"] });
    const seen: string[] = [];
    const dispatch = vi.fn((action: { type: string }) => seen.push(action.type));
    await expect(openDm({ openDm: async () => dm }, dispatch, ["u2"])).resolves.toBe("d-new");
    expect(seen).toEqual(["conversations", "open"]);
    await expect(openDm({ openDm: async () => null as unknown as Channel }, dispatch, ["u2"])).rejects.toThrow();
  });

  it("findDm makes it known without opening it", async () => {
    const dm = aChannel({ id: "d-new", kind: "dm", name: null, memberIds: [ME, "u2"] });
    const dispatch = vi.fn();
    await expect(findDm({ openDm: async () => dm }, dispatch, ["u2"])).resolves.toBe("d-new");
    expect(dispatch.mock.calls).toEqual([[{ type: "conversations", channels: [dm] }]]);
  });
});
