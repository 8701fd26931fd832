import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { stubResizeObserver } from "../../ui/testing/resizeObserver";
import type { ChatState } from "../../core/chatState";
import { drafts } from "../../core/drafts";
import { ApiError } from "../../core/api";
import { scopeKey } from "../../core/scopeKey";
import { aChannel, aMessage, aPage, aPerson, aReminder, aScheduled } from "../../core/testing/builders";
import { deferred } from "../../core/testing/deferred";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import type { ActivityItem, Message, ThreadSummary } from "../../core/records";
import { rowActions } from "../../conversation/list/rowActions";
import { useChat } from "../../core/useChat";
import { useSeenActivity } from "../layout/useSeenActivity";
import { ACTIVITY_REFRESH_MS, ActivityList } from "./ActivityList";
import { DraftsPane } from "./DraftsPane";
import { SavedPane } from "./SavedPane";
import { ScheduledPane } from "./ScheduledPane";
import { SearchPane } from "./SearchPane";
import { ThreadsPane } from "./ThreadsPane";

vi.mock("../../ui/brand/MascotView", async () => (await import("../testing/screens")).fakeMascotModule);
const toasts: Array<[string, string]> = [];
vi.mock("../../ui/toast", () => ({
  toast: new Proxy({}, { get: (_, kind: string) => (text: string) => void toasts.push([kind, text]) }),
}));

afterEach(cleanup);
beforeEach(() => {
  toasts.length = 0;
  stubResizeObserver();
});

const general = aChannel({ id: "c1", name: "general" });
const ben = aPerson({ userId: "u2", name: "Ben Ode" });
const withWorld = (s: ChatState): ChatState => ({
  ...s,
  channels: { c1: general },
  people: { u1: aPerson(), u2: ben },
  active: "c1",
});

describe("SearchPane", () => {
  it("drops an answer that a newer search superseded, keeping the results shown while it narrows", async () => {
    const first = deferred<Message[]>();
    const second = deferred<Message[]>();
    const api = fakeApi({ search: vi.fn().mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise) as never });
    renderInChat(<SearchPane q="release" />, { api, state: withWorld });
    expect(screen.getByText("“release”")).toBeTruthy();
    expect(screen.getByText(/Scanning/)).toBeTruthy();
    fireEvent.change(screen.getByLabelText("When"), { target: { value: "today" } });
    expect(api.search).toHaveBeenCalledTimes(2);
    expect(api.search.mock.calls[1][1]).toHaveProperty("after");
    await act(async () => second.resolve([aMessage({ id: "new", body: "release notes out" })]));
    await act(async () => first.resolve([aMessage({ id: "old", body: "stale release" })]));
    expect(screen.getByText("notes out", { exact: false })).toBeTruthy();
    expect(screen.queryByText("stale", { exact: false })).toBeNull();
  });

  it("offers to clear the filters only when a filter is set", async () => {
    const api = fakeApi({ search: async () => [] });
    renderInChat(<SearchPane q="zzz" />, { api, state: withWorld });
    await screen.findByText("No messages match “zzz”.");
    expect(screen.queryByRole("button", { name: "Clear the filters" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "In general" }));
    await screen.findByText("No messages match “zzz” with these filters.");
    expect(api.search.mock.calls.at(-1)?.[1]).toEqual({ in: "c1" });
    fireEvent.click(screen.getByRole("button", { name: "Clear the filters" }));
    await screen.findByText("No messages match “zzz”.");
    expect(api.search.mock.calls.at(-1)?.[1]).toEqual({});
  });

  it("keeps the last results under a failure, and drops the failure with the next answer", async () => {
    const api = fakeApi({
      search: vi
        .fn()
        .mockResolvedValueOnce([aMessage({ id: "m1", body: "release train leaves" })])
        .mockRejectedValueOnce(new ApiError(503, "Search is down."))
        .mockResolvedValue([aMessage({ id: "m2", body: "release today" })]) as never,
    });
    renderInChat(<SearchPane q="release" />, { api, state: withWorld });
    await screen.findByText("train leaves", { exact: false });
    fireEvent.change(screen.getByLabelText("When"), { target: { value: "today" } });
    expect(await screen.findByRole("alert")).toHaveTextContent("Search is down.");
    expect(screen.getByText("train leaves", { exact: false })).toBeTruthy();
    fireEvent.change(screen.getByLabelText("When"), { target: { value: "week" } });
    await screen.findByText("today", { exact: false });
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.queryByText("train leaves", { exact: false })).toBeNull();
  });

  it("shows a failure and opens a result through openMessage", async () => {
    const api = fakeApi({ search: vi.fn().mockRejectedValueOnce(new ApiError(500, "Search is down.")).mockResolvedValue([aMessage({ id: "m9", body: "release", senderId: "u2", threadId: "p1" })]) as never });
    const view = renderInChat(<SearchPane q="release" />, { api, state: withWorld });
    await screen.findByText("Search is down.");
    fireEvent.change(screen.getByLabelText("When"), { target: { value: "week" } });
    const result = await screen.findByText(/in thread/);
    fireEvent.click(result.closest("button")!);
    expect(view.openMessage).toHaveBeenCalledWith("m9");
  });

  it("swaps custom days entered in reverse order", async () => {
    const api = fakeApi({ search: async () => [] });
    renderInChat(<SearchPane q="x" />, { api, state: withWorld });
    fireEvent.change(screen.getByLabelText("When"), { target: { value: "custom" } });
    fireEvent.change(screen.getByLabelText("First day"), { target: { value: "2026-03-05" } });
    fireEvent.change(screen.getByLabelText("Last day"), { target: { value: "2026-03-01" } });
    await waitFor(() =>
      expect(api.search.mock.calls.at(-1)?.[1]).toEqual({
        after: new Date(2026, 2, 1).toISOString(),
        before: new Date(2026, 2, 6).toISOString(),
      }),
    );
  });
});

describe("SavedPane", () => {
  it("lists saved messages under the reminders and removes one, reloading as the count changes", async () => {
    const saved = [aMessage({ id: "m1", body: "keep this" }), aMessage({ id: "m2", body: "and this" })];
    const api = fakeApi({
      saved: vi.fn().mockResolvedValueOnce(saved).mockResolvedValueOnce(saved.slice(1)) as never,
      save: async () => undefined,
      reminders: async () => [aReminder({ id: "r1", message: aMessage({ id: "m3", body: "ping me" }) })],
    });
    const view = renderInChat(<SavedPane />, { api, state: (s) => ({ ...withWorld(s), saved: new Set(["m1", "m2"]) }) });
    await screen.findByText("2 for later");
    expect(screen.getByText("Reminders")).toBeTruthy();
    expect(screen.getByText("ping me")).toBeTruthy();
    fireEvent.click(screen.getAllByRole("button", { name: "Remove from saved" })[0]);
    await screen.findByText("1 for later");
    expect(api.save).toHaveBeenCalledWith("m1", false);
    expect(view.actions).toContainEqual({ type: "save", messageId: "m1", on: false });
  });

  it("shows no reminders when they fail to load, and the empty state", async () => {
    const api = fakeApi({ saved: async () => [], reminders: async () => Promise.reject(new Error("no")) });
    renderInChat(<SavedPane />, { api, state: withWorld });
    await screen.findByText(/Nothing saved yet/);
    expect(screen.queryByText("Reminders")).toBeNull();
  });

  it("cancels a reminder with its toast and reloads; a failure shows its message", async () => {
    const reminder = aReminder({ id: "r1", remindAt: "not a time", message: aMessage({ id: "m3", body: "ping me" }) });
    const api = fakeApi({
      saved: async () => [],
      reminders: vi.fn().mockResolvedValueOnce([reminder]).mockResolvedValue([]) as never,
      unremind: vi.fn().mockRejectedValueOnce(new ApiError(500, "Busy.")).mockResolvedValue(undefined) as never,
    });
    renderInChat(<SavedPane />, { api, state: withWorld });
    await screen.findByText("Time unknown", { exact: false });
    fireEvent.click(screen.getByRole("button", { name: "Cancel reminder" }));
    await waitFor(() => expect(toasts).toContainEqual(["error", "Busy."]));
    fireEvent.click(screen.getByRole("button", { name: "Cancel reminder" }));
    await waitFor(() => expect(toasts).toContainEqual(["saved", "Reminder cancelled"]));
    await waitFor(() => expect(screen.queryByText("Reminders")).toBeNull());
  });

  it("lists a reminder set from a message while the pane is open", async () => {
    const m = aMessage({ id: "m3", body: "ping me" });
    const api = fakeApi({
      saved: async () => [],
      reminders: vi.fn().mockResolvedValueOnce([]).mockResolvedValue([aReminder({ id: "r1", message: m })]) as never,
      remind: vi.fn().mockRejectedValueOnce(new ApiError(500, "Busy.")).mockResolvedValue(undefined) as never,
    });
    function RemindFromRow() {
      const { api: client, dispatch } = useChat();
      return (
        <button type="button" onClick={() => void rowActions(client, dispatch, "w1", {}, false).remind(m, new Date(Date.now() + 20 * 60_000))}>
          Remind
        </button>
      );
    }
    renderInChat(
      <>
        <SavedPane />
        <RemindFromRow />
      </>,
      { api, state: withWorld },
    );
    await waitFor(() => expect(api.reminders).toHaveBeenCalledTimes(1));
    fireEvent.click(screen.getByRole("button", { name: "Remind" }));
    await waitFor(() => expect(toasts).toContainEqual(["error", "Busy."]));
    expect(api.reminders).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Remind" }));
    await screen.findByText("ping me");
    expect(api.reminders).toHaveBeenCalledTimes(2);
  });

  it("loads the reminders again by itself when one fires, and the fired one leaves", async () => {
    const due = aReminder({ id: "r1", message: aMessage({ id: "m3", body: "ping me" }) });
    const later = aReminder({ id: "r2", message: aMessage({ id: "m4", body: "and me later" }) });
    const api = fakeApi({
      saved: async () => [],
      reminders: vi.fn().mockResolvedValueOnce([due, later]).mockResolvedValue([later]) as never,
    });
    const view = renderInChat(<SavedPane />, { api, state: withWorld });
    await screen.findByText("ping me");
    await view.dispatch({ type: "reminderFired" });
    await waitFor(() => expect(screen.queryByText("ping me")).toBeNull());
    expect(screen.getByText("and me later")).toBeTruthy();
    expect(api.reminders).toHaveBeenCalledTimes(2);
  });
});

describe("DraftsPane", () => {
  afterEach(() => {
    drafts.clear(scopeKey("c1"));
    drafts.clear(scopeKey("c1", "p1"));
  });

  it("lists the drafts, opens a thread draft's thread and throws a draft away", async () => {
    drafts.set(scopeKey("c1"), "half a thought");
    drafts.set(scopeKey("c1", "p1"), "a reply");
    const view = renderInChat(<DraftsPane />, { state: withWorld });
    expect(screen.getByText("2 unsent")).toBeTruthy();
    fireEvent.click(screen.getByText("a reply").closest("button")!);
    expect(view.actions).toEqual([
      { type: "open", id: "c1" },
      { type: "pane", pane: { kind: "thread", id: "p1" } },
    ]);
    fireEvent.click(screen.getAllByRole("button", { name: "Throw this draft away" })[0]);
    await screen.findByText("1 unsent");
  });
});

const thread = (id: string, unread = 0): ThreadSummary => ({ parent: aMessage({ id, body: `parent ${id}` }), replies: [aMessage({ id: `${id}r`, body: `reply to ${id}` })], unread });

describe("ThreadsPane", () => {
  it("loads a page at a time and counts with + while more exist", async () => {
    const api = fakeApi({
      threads: vi.fn(async (cursor?: string | null) => (cursor ? aPage([thread("t2")]) : aPage([thread("t1", 3)], { nextCursor: "k1" }))) as never,
    });
    renderInChat(<ThreadsPane />, { api, state: withWorld });
    await screen.findByText("1+");
    expect(screen.getByText("3 new")).toBeTruthy();
    expect(screen.getByText("reply to t1")).toBeTruthy();
  });

  it("shows the first page's failure", async () => {
    renderInChat(<ThreadsPane />, { api: fakeApi({ threads: async () => Promise.reject(new ApiError(500, "Threads are down.")) }), state: withWorld });
    await screen.findByText("Threads are down.");
  });
});

const item = (id: string, kind = "mention", over: Partial<ActivityItem> = {}): ActivityItem => ({
  id,
  kind,
  userId: "u2",
  at: new Date().toISOString(),
  message: aMessage({ id: `m-${id}`, body: `about ${id}`, senderId: "u2" }),
  ...over,
});

describe("ActivityList", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  it("after more pages, the minute's refresh replaces the list and the cursor with the first page", async () => {
    let firstPages = 0;
    const api = fakeApi({
      activity: vi.fn(async (cursor?: string | null) => {
        if (cursor) return aPage([item("a2")]);
        firstPages += 1;
        return aPage([item(firstPages === 1 ? "a1" : "fresh")], { nextCursor: "k1" });
      }) as never,
    });
    renderInChat(<ActivityList onOpen={() => {}} onUnavailable={() => {}} />, { api, state: withWorld });
    // The end of the list asks for the next page while it is near the view.
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText("about a1")).toBeTruthy();
    expect(screen.getByText("about a2")).toBeTruthy();
    expect(screen.getAllByText("Ben Ode mentioned you in #general")).toHaveLength(2);
    await act(async () => vi.advanceTimersByTimeAsync(ACTIVITY_REFRESH_MS));
    expect(screen.getByText("about fresh")).toBeTruthy();
    expect(screen.queryByText("about a1")).toBeNull();
    expect(api.activity.mock.calls.filter((c) => !c[0])).toHaveLength(2);
    expect(api.activity.mock.calls.filter((c) => c[0] === "k1").length).toBeGreaterThanOrEqual(1);
  });

  it("clears its timer when it goes away", async () => {
    const api = fakeApi({ activity: async () => aPage([]) });
    const view = renderInChat(<ActivityList onOpen={() => {}} onUnavailable={() => {}} />, { api, state: withWorld });
    await act(async () => vi.advanceTimersByTimeAsync(0));
    view.unmount();
    await act(async () => vi.advanceTimersByTimeAsync(3 * ACTIVITY_REFRESH_MS));
    expect(api.activity).toHaveBeenCalledTimes(1);
  });

  it("gives way to the fallback when a load fails", async () => {
    const onUnavailable = vi.fn();
    renderInChat(<ActivityList onOpen={() => {}} onUnavailable={onUnavailable} />, {
      api: fakeApi({ activity: async () => Promise.reject(new Error("down")) }),
      state: withWorld,
    });
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(onUnavailable).toHaveBeenCalled();
  });

  it.each([
    ["reply", "Ben Ode replied to your thread in #general"],
    ["reaction", "Ben Ode reacted to your message in #general"],
  ])("words a %s", async (kind, line) => {
    renderInChat(<ActivityList onOpen={() => {}} onUnavailable={() => {}} />, {
      api: fakeApi({ activity: async () => aPage([item("x", kind, { emoji: "👍" })]) }),
      state: withWorld,
    });
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText(line).closest("[data-kind]")?.getAttribute("data-kind")).toBe(kind);
  });
});

function SeenProbe() {
  useSeenActivity();
  return null;
}

describe("seeing the Activity view", () => {
  it("clears the unread count at once, before the service answers, and again when it does", async () => {
    const answer = deferred<unknown>();
    const api = fakeApi({ activitySeen: () => answer.promise });
    const view = renderInChat(<SeenProbe />, { api, state: (s) => ({ ...withWorld(s), activityUnread: 4, activityMore: true }) });
    expect(view.state.activityUnread).toBe(0);
    expect(api.activitySeen).toHaveBeenCalledTimes(1);
    expect(view.actions.filter((a) => a.type === "activitySeen")).toHaveLength(1);
    await act(async () => answer.resolve(undefined));
    expect(view.actions.filter((a) => a.type === "activitySeen")).toHaveLength(2);
  });
});

describe("ScheduledPane", () => {
  const later = new Date(Date.now() + 3_600_000).toISOString();

  it("sends once however often Send now is pressed, and the entry leaves only with the service's list", async () => {
    const unschedule = deferred<unknown>();
    const outbox = { send: vi.fn(() => "c") };
    const api = fakeApi({ unschedule: () => unschedule.promise, scheduled: async () => [] });
    const view = renderInChat(<ScheduledPane outbox={outbox} />, {
      api,
      state: (s) => ({ ...withWorld(s), scheduled: [aScheduled({ id: "s1", body: "soon", sendAt: later })] }),
    });
    expect(screen.getByText("1 to send")).toBeTruthy();
    const send = screen.getByRole("button", { name: "Send now" });
    fireEvent.click(send);
    fireEvent.click(send);
    expect((send as HTMLButtonElement).disabled).toBe(true);
    expect(api.unschedule).toHaveBeenCalledTimes(1);
    expect(screen.getByText("soon")).toBeTruthy();
    await act(async () => unschedule.resolve(undefined));
    await screen.findByText("0 to send");
    expect(outbox.send).toHaveBeenCalledTimes(1);
    expect(outbox.send.mock.calls[0]).toEqual([expect.objectContaining({ channelId: "c1", body: "soon", clientId: "c_sched_s1" })]);
    expect(toasts).toContainEqual(["saved", "Sent"]);
    expect(view.state.scheduled).toEqual([]);
  });

  it("shows a failed entry with its error and Try again at…; a failed delete toasts and keeps it", async () => {
    const api = fakeApi({ unschedule: async () => Promise.reject(new ApiError(500, "")), scheduled: async () => [] });
    renderInChat(<ScheduledPane outbox={{ send: vi.fn() }} />, {
      api,
      state: (s) => ({
        ...withWorld(s),
        scheduled: [aScheduled({ id: "s1", body: "late", failedAt: later, error: null, sendAt: "garbage" })],
      }),
    });
    expect(screen.getByText("Not sent: it could not be sent.")).toBeTruthy();
    expect(screen.getByText(/Time unknown/)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Try again at…" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(toasts).toContainEqual(["error", "That did not work."]));
    expect(screen.getByText("late")).toBeTruthy();
  });

  it.each([
    [[], /Nothing scheduled/],
    [null, /Loading/],
  ] as const)("with %j shows %s", (list, text) => {
    renderInChat(<ScheduledPane />, { state: (s) => ({ ...withWorld(s), scheduled: list }) });
    expect(screen.getByText(text)).toBeTruthy();
  });
});
