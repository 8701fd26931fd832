import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { threadReadTimes, type ChatState } from "../../core/chatState";
import { aChannel, aMessage, aPerson } from "../../core/testing/builders";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import { TooltipProvider } from "../../ui/primitives/overlays";
import { ThreadPane } from "./ThreadPane";
import { useThreadRead } from "./useThreadRead";

vi.mock("../../ui/brand/MascotView", async () => (await import("../../shell/testing/screens")).fakeMascotModule);

beforeEach(() => {
  threadReadTimes.clear();
  vi.stubGlobal("ResizeObserver", class { observe() {} unobserve() {} disconnect() {} });
  vi.stubGlobal("IntersectionObserver", class { observe() {} unobserve() {} disconnect() {} });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("useThreadRead", () => {
  function Reader(props: { due: boolean; focused: { value: boolean }; win: EventTarget; mark: (channelId: string, threadId: string) => void }) {
    useThreadRead(props.due, "p1", "c1", props.mark, { hasFocus: () => props.focused.value }, props.win as unknown as Window);
    return null;
  }

  it("marks read at once with the focus, and on the next focus without it", () => {
    const mark = vi.fn();
    const win = new EventTarget();
    const focused = { value: false };
    render(<Reader due focused={focused} win={win} mark={mark} />);
    expect(mark).not.toHaveBeenCalled();
    focused.value = true;
    act(() => void win.dispatchEvent(new Event("focus")));
    expect(mark.mock.calls).toEqual([["c1", "p1"]]);
    cleanup();
    const idle = vi.fn();
    render(<Reader due={false} focused={{ value: true }} win={win} mark={idle} />);
    act(() => void win.dispatchEvent(new Event("focus")));
    expect(idle).not.toHaveBeenCalled();
  });
});

describe("ThreadPane", () => {
  const parent = aMessage({ id: "p1", channelId: "c1", body: "Release plan?", replyCount: 2, threadUnread: 1, senderId: "u2" });
  const replies = [
    aMessage({ id: "r1", channelId: "c1", threadId: "p1", body: "Friday", senderId: "u2", createdAt: "2026-03-01T10:01:00.000Z" }),
    aMessage({ id: "r2", channelId: "c1", threadId: "p1", body: "Works for me", senderId: "u3", createdAt: "2026-03-01T10:02:00.000Z" }),
  ];
  const state = (s: ChatState): ChatState => ({
    ...s,
    channels: { c1: aChannel({ id: "c1", name: "general", isMember: true }) },
    people: { u2: aPerson({ userId: "u2", name: "Ben Okafor" }), u3: aPerson({ userId: "u3", name: "Chloé Martin" }) },
  });

  it("loads the parent and its replies, marks the thread read, and offers a reply composer", async () => {
    vi.spyOn(document, "hasFocus").mockReturnValue(true);
    const api = fakeApi({
      thread: async () => ({ parent, replies, hasMore: false }),
      threadRead: async () => ({}),
      conversations: async () => ({ items: [], nextCursor: null }),
    });
    const view = renderInChat(
      <TooltipProvider>
        <ThreadPane parentId="p1" />
      </TooltipProvider>,
      { api, state },
    );
    expect(screen.getByText("Loading")).toBeInTheDocument();
    expect(await screen.findByText("Works for me")).toBeInTheDocument();
    expect(screen.getByText("Release plan?")).toBeInTheDocument();
    expect(document.querySelector(".bv-replies-rule")?.textContent).toBe("2 replies");
    expect(screen.getByText("#general")).toBeInTheDocument();
    expect(document.querySelector(".bv-composer-input")?.getAttribute("data-placeholder") ?? screen.getByText("Reply…")).toBeTruthy();
    await waitFor(() => expect(api.threadRead).toHaveBeenCalledWith("p1"));
    expect(view.actions).toContainEqual({ type: "threadRead", channelId: "c1", threadId: "p1" });
    // The parent shows in thread mode: no link to its own thread.
    expect(screen.queryByRole("button", { name: /2 replies/ })).toBeNull();
  });

  it("after a full load it keeps its replies and fetches the newest; one that could not load offline loads then", async () => {
    const missed = aMessage({ id: "r3", channelId: "c1", threadId: "p1", body: "Posted while you were away", senderId: "u3", createdAt: "2026-03-01T10:03:00.000Z" });
    const answers = [
      () => Promise.reject(new Error("Could not reach Torvane.")),
      async () => ({ parent, replies, hasMore: false }),
      async () => ({ parent, replies: [...replies, missed], hasMore: false }),
    ];
    const api = fakeApi({ thread: () => answers.shift()!() });
    const view = renderInChat(<ThreadPane parentId="p1" />, { api, state: (s) => ({ ...state(s), pane: { kind: "thread", id: "p1" } }) });
    expect(await screen.findByText("Could not reach Torvane.")).toBeInTheDocument();
    const reload = () => view.dispatch({ type: "load", people: [], channels: [aChannel({ id: "c1", name: "general", isMember: true })] });
    reload();
    expect(await screen.findByText("Works for me")).toBeInTheDocument();
    expect(screen.queryByText("Could not reach Torvane.")).toBeNull();
    reload();
    // Still on screen while the newest replies come.
    expect(screen.getByText("Works for me")).toBeInTheDocument();
    expect(await screen.findByText("Posted while you were away")).toBeInTheDocument();
    expect(api.thread).toHaveBeenCalledTimes(3);
  });

  it("opened offline with its replies never loaded: says so, reads nothing, and loads and reads once the service answers", async () => {
    vi.spyOn(document, "hasFocus").mockReturnValue(true);
    const answers = [() => Promise.reject(new Error("Could not reach Torvane. Check your connection.")), async () => ({ parent, replies, hasMore: false })];
    const api = fakeApi({
      thread: () => answers.shift()!(),
      threadRead: async () => ({}),
      conversations: async () => ({ items: [], nextCursor: null }),
    });
    // The parent was seen before (its replies went with a reload); the conversation counts its unread reply.
    const known = (s: ChatState): ChatState => ({
      ...state(s),
      channels: { c1: aChannel({ id: "c1", name: "general", isMember: true, threadUnreadCount: 1 }) },
      parents: { p1: { ...parent, replyCount: 13 } },
      pane: { kind: "thread", id: "p1" },
    });
    const view = renderInChat(<ThreadPane parentId="p1" />, { api, state: known });
    expect(await screen.findByText("Could not reach Torvane. Check your connection.")).toBeInTheDocument();
    expect(screen.getByText("Release plan?")).toBeInTheDocument();
    for (let i = 0; i < 3; i++) await act(async () => {});
    expect(api.threadRead).not.toHaveBeenCalled();
    expect(view.actions.some((a) => a.type === "threadRead")).toBe(false);
    view.dispatch({ type: "load", people: [], channels: [aChannel({ id: "c1", name: "general", isMember: true, threadUnreadCount: 1 })] });
    expect(await screen.findByText("Works for me")).toBeInTheDocument();
    expect(screen.queryByText("Could not reach Torvane. Check your connection.")).toBeNull();
    await waitFor(() => expect(api.threadRead).toHaveBeenCalledWith("p1"));
  });

  it.each<[string, (s: ChatState) => ChatState]>([
    ["its parent in the conversation's stored page", (s) => ({ ...s, messages: { c1: [parent] } })],
    ["its parent not known at all", (s) => s],
  ])("after a restart made offline, with %s, shows the replies waiting to be sent and the composer", async (_, more) => {
    const waiting = aMessage({ id: "c_1", clientId: "c_1", channelId: "c1", threadId: "p1", body: "Sent from the train", senderId: "u1", pending: "sending", createdAt: "2026-03-01T11:00:00.000Z" });
    const api = fakeApi({ thread: () => Promise.reject(new Error("Could not reach Torvane. Check your connection.")) });
    renderInChat(
      <TooltipProvider>
        <ThreadPane parentId="p1" />
      </TooltipProvider>,
      { api, state: (s) => more({ ...state(s), pending: [waiting], pane: { kind: "thread", id: "p1" } }) },
    );
    expect(await screen.findByText("Could not reach Torvane. Check your connection.")).toBeInTheDocument();
    expect(screen.getByText("Sent from the train")).toBeInTheDocument();
    expect(document.querySelector(".bv-thread .bv-composer-input, .bv-composer-input")).not.toBeNull();
  });

  it("shows a failure to load inside the pane", async () => {
    const api = fakeApi({ thread: async () => Promise.reject(new Error("No such thread.")) });
    renderInChat(<ThreadPane parentId="p9" />, { api, state });
    expect(await screen.findByText("No such thread.")).toBeInTheDocument();
  });
});
