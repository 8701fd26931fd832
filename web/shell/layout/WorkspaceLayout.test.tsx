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
import { aChannel, aMessage, aPerson, aWorkspace } from "../../core/testing/builders";
import { fakeBridge } from "../../core/testing/fakeBridge";
import { TooltipProvider } from "../../ui/primitives/overlays";
import { stubLayoutObservers } from "../testing/layoutObservers";
import { toast } from "../../ui/toast";
import { findDm, openDm } from "../people/openDm";
import { WorkspaceLayout } from "./WorkspaceLayout";
import { rowSource } from "../../core/rowSource";
import axe from "axe-core";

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
      openMessageLink: () => {},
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

describe("the focus after a dialog", () => {
  // The focus comes back a moment after the dialog's content has gone.
  const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 10)));

  it("goes back to what opened the switcher when it closes, and goes to the conversation it opens", async () => {
    const { store } = mount([aChannel({ id: "c-a", name: "alpha" }), aChannel({ id: "c-b", name: "bravo" })], { active: "c-a" });
    // The open conversation's composer takes the focus as it comes.
    // A busy machine can take seconds over the first render.
    await vi.waitFor(() => expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Message #alpha" })), { timeout: 10_000 });
    const find = screen.getByRole("button", { name: /Find a conversation/ });
    const jump = async () => {
      act(() => find.focus());
      await act(async () => void fireEvent.click(find));
      return screen.findByRole("dialog", { name: "Jump to" });
    };
    await jump();
    await act(async () => void fireEvent.keyDown(document.activeElement!, { key: "Escape" }));
    await settle();
    expect(document.activeElement).toBe(find);

    // Opened from the search field, where the user was typing: the conversation it opens still takes the focus.
    const search = screen.getByPlaceholderText("Search Harbour Crew");
    act(() => search.focus());
    await act(async () => void fireEvent.keyDown(window, { key: "k", ctrlKey: true }));
    const palette = await screen.findByRole("dialog", { name: "Jump to" });
    await act(async () => void fireEvent.click(within(palette).getByText("bravo")));
    await settle();
    expect(store.state.active).toBe("c-b");
    expect(screen.queryByRole("dialog")).toBeNull();
    await vi.waitFor(() => expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Message #bravo" })), { timeout: 10_000 });
    await settle();
    expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Message #bravo" }));
  });
});

describe("the rail's and the sidebar's menus", () => {
  const later = new Date(Date.now() + 3_600_000).toISOString();
  const quiet = (away: boolean, paused: boolean, focusing: boolean): Preferences =>
    ({ prefs: { status: { away } }, pausedUntil: paused ? later : null, focusUntil: focusing ? later : null }) as unknown as Preferences;

  // Every item's label starts where the others' do: each has its icon first.
  it.each([
    ["Account", quiet(false, false, false)],
    ["Account", quiet(true, true, true)],
    ["Notifications on", quiet(false, false, false)],
    ["Notifications paused", quiet(false, true, false)],
    ["Harbour Crew", quiet(false, false, false)],
  ])("%s (%#): every item leads with an icon", async (trigger, prefs) => {
    mount([aChannel({ id: "c-a" })], { prefs });
    const button = await screen.findByRole("button", { name: new RegExp(`^${trigger}`) });
    await act(async () => {
      fireEvent.keyDown(button, { key: "Enter" });
    });
    const items = within(await screen.findByRole("menu")).getAllByRole("menuitem");
    expect(items.length).toBeGreaterThanOrEqual(2);
    const bare = items.filter((item) => !item.firstElementChild?.matches("svg, .bv-me-emoji")).map((item) => item.textContent);
    expect(bare).toEqual([]);
  });
});

// Controls named with aria-label whose shown text the name leaves out: what
// a person reads on one (a decoration hidden from assistive technology
// included: it still shows) must be in its name. The web engine's own check
// needs a real window's drawing; this is its rule on the page's text.
const NAMED_BY_CONTENT = 'button, a[href], [role="button"], [role="link"], [role="menuitem"], [role="tab"], [role="option"], [role="radio"], [role="checkbox"], [role="switch"]';
function namesLeavingOutTheirText(root: ParentNode): string[] {
  const out: string[] = [];
  for (const el of root.querySelectorAll(NAMED_BY_CONTENT)) {
    const name = el.getAttribute("aria-label");
    const shown = (el.textContent ?? "").replace(/\s+/g, " ").trim();
    // Like the engine's check: one character that is not a digit, or signs alone, say nothing.
    if (name === null || !/[\p{L}\p{N}]/u.test(shown) || (shown.length === 1 && !/\d/.test(shown))) continue;
    if (!name.toLowerCase().includes(shown.toLowerCase())) out.push(`${name} / ${shown}`);
  }
  return out;
}

describe("what assistive technology reads", () => {
  it("the chat names its message box as its placeholder says, and every control with what it shows", async () => {
    const messages = [
      aMessage({ id: "m1", channelId: "c-general", senderId: "u2", body: "Tide tables are up" }),
      aMessage({ id: "m2", channelId: "c-general", senderId: ME, body: "Thanks, Ben" }),
    ];
    const api = { messages: async () => ({ messages, hasMore: false }) } as unknown as Partial<ApiClient>;
    mount([aChannel({ id: "c-general", name: "general", memberIds: [ME, "u2"], memberCount: 5 })], { active: "c-general", api });
    await screen.findByText("Tide tables are up");
    await vi.waitFor(() => expect(document.querySelector(".bv-rich-input")).not.toBeNull());
    const found = await axe.run(document.body, { runOnly: { type: "rule", values: ["aria-input-field-name"] } });
    expect(found.violations.flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.html.slice(0, 120)}`))).toEqual([]);
    expect(screen.getByRole("textbox", { name: "Message #general" })).toHaveClass("bv-rich-input");
    expect(namesLeavingOutTheirText(document.body)).toEqual([]);
    // The faces and the members button still say what they open.
    expect(screen.getByRole("button", { name: "Ben Okafor's profile" })).toHaveClass("bv-msg-face");
    expect(screen.getByRole("button", { name: "Account" })).toHaveClass("bv-me");
    expect(screen.getByRole("button", { name: "5 members" })).toBeInTheDocument();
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
