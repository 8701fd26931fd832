import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChatState } from "../../core/chatState";
import type { Message } from "../../core/records";
import { aChannel, aMessage, aPerson } from "../../core/testing/builders";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import { TooltipProvider } from "../../ui/primitives/overlays";
import { ConversationView } from "./ConversationView";

vi.mock("../../ui/brand/MascotView", async () => (await import("../../shell/testing/screens")).fakeMascotModule);
const toasts: Array<[string, string]> = [];
vi.mock("../../ui/toast", () => ({
  toast: new Proxy({}, { get: (_, kind: string) => (text: string) => void toasts.push([kind, text]) }),
}));

/**
 * Intersection observers the test fires by hand: the latest live one is the sentinel's. Like
 * the engine's, one reports once when it starts observing a sentinel that is near (`sentinel.near`).
 */
const observers: Array<{ fire: () => void; live: boolean; target: Element | null }> = [];
const sentinel = { near: false };
class FakeIntersectionObserver {
  entry: { live: boolean; fire: () => void; target: Element | null };
  constructor(callback: (entries: Array<{ isIntersecting: boolean }>) => void) {
    this.entry = { live: true, fire: () => callback([{ isIntersecting: true }]), target: null };
    observers.push(this.entry);
  }
  observe(target: Element) {
    this.entry.target = target;
    if (sentinel.near && target.classList.contains("bv-top-line")) queueMicrotask(() => this.entry.live && this.entry.fire());
  }
  unobserve() {}
  disconnect() {
    this.entry.live = false;
  }
}
async function fireAt(line: string) {
  const live = observers.filter((o) => o.live && o.target?.classList.contains(line));
  await act(async () => live[live.length - 1].fire());
}
const fireTop = () => fireAt("bv-top-line");
const fireBottom = () => fireAt("bv-bottom-line");
const renderedIds = () => Array.from(document.querySelectorAll(".bv-msg"), (el) => el.id);

beforeEach(() => {
  toasts.length = 0;
  observers.length = 0;
  sentinel.near = false;
  vi.stubGlobal("IntersectionObserver", FakeIntersectionObserver);
  vi.stubGlobal("ResizeObserver", class { observe() {} unobserve() {} disconnect() {} });
});
afterEach(cleanup);

const T = Date.UTC(2026, 2, 2, 8);
function history(n: number, from = 0, sender = (i: number) => (i % 3 === 0 ? "u1" : "u2")): Message[] {
  return Array.from({ length: n }, (_, i) =>
    aMessage({ id: `m${from + i}`, body: `line ${from + i}`, senderId: sender(from + i), createdAt: new Date(T + (from + i) * 60_000).toISOString() }),
  );
}

function seeded(messages: Message[], over: Partial<ChatState> = {}, channel = aChannel({ id: "c1", name: "general", isMember: true })) {
  return (s: ChatState): ChatState => ({
    ...s,
    channels: { c1: channel },
    people: { u1: aPerson({ userId: "u1", name: "Ana Ito" }), u2: aPerson({ userId: "u2", name: "Ben Ross" }) },
    messages: { c1: messages },
    hasMore: { c1: true },
    fresh: new Set(["c1"]),
    ...over,
  });
}

const view = (options: Parameters<typeof renderInChat>[1], commits: string[] = []) =>
  renderInChat(
    <TooltipProvider>
      <Profiler id="view" onRender={(_id, phase) => commits.push(phase)}>
        <ConversationView channelId="c1" />
      </Profiler>
    </TooltipProvider>,
    options,
  );
const rendered = () => document.querySelectorAll(".bv-msg").length;

/**
 * A 50-row view followed to the bottom after the user's own post, with a layout of its own:
 * jsdom has none, and setting the scroll top there fires no scroll event.
 */
async function atTheBottom(commits?: string[]) {
  const r = view({ state: seeded(history(50)) }, commits);
  const box = document.querySelector<HTMLElement>(".bv-messages")!;
  let at = 0;
  Object.defineProperty(box, "scrollHeight", { configurable: true, get: () => 5000 });
  Object.defineProperty(box, "clientHeight", { configurable: true, get: () => 500 });
  Object.defineProperty(box, "scrollTop", { configurable: true, get: () => at, set: (v: number) => void (at = Math.min(v, 4500)) });
  await r.dispatch({ type: "upsert", message: aMessage({ id: "mine", senderId: "u1", body: "at the bottom", createdAt: new Date(T + 50 * 60_000).toISOString() }) });
  expect(at).toBe(4500);
  return { r, box, top: { get: () => at, set: (v: number) => void (at = v) } };
}

describe("ConversationView", () => {
  it("grows the window 120 → 180 → 240 → 300 without requests, then asks for older pages", async () => {
    const api = fakeApi({ messages: async () => ({ messages: history(50, -50), hasMore: true }) });
    view({ api, state: seeded(history(300)) });
    expect(rendered()).toBe(120);
    for (const expected of [180, 240, 300]) {
      await fireTop();
      expect(rendered()).toBe(expected);
    }
    expect(api.messages).not.toHaveBeenCalled();
    await fireTop();
    // The page comes in above; past 300 rows the newest rendered ones go.
    await waitFor(() => expect(renderedIds()[0]).toBe("msg-m-50"));
    expect(api.messages).toHaveBeenCalledWith("c1", "m0");
    expect(rendered()).toBe(300);
    expect(renderedIds().at(-1)).toBe("msg-m249");
    // Hundreds of rows in jsdom: slow on a machine busy with builds.
  }, 60_000);

  it("keeps at most 300 rows in the page: scrolling down brings the newest back and lets the oldest go", async () => {
    const v = view({ state: seeded(history(600)) });
    for (let i = 0; i < 6; i++) await fireTop();
    expect(rendered()).toBe(300);
    expect([renderedIds()[0], renderedIds().at(-1)]).toEqual(["msg-m120", "msg-m419"]);
    // A message from someone else while the newest rows are not rendered: counted, not shown.
    await v.dispatch({ type: "upsert", message: aMessage({ id: "late", senderId: "u2", body: "late news", createdAt: new Date(T + 700 * 60_000).toISOString() }) });
    expect(screen.queryByText("late news")).toBeNull();
    expect(screen.getByRole("button", { name: "1 new message" })).toBeInTheDocument();
    await fireBottom();
    expect(rendered()).toBe(300);
    expect([renderedIds()[0], renderedIds().at(-1)]).toEqual(["msg-m180", "msg-m479"]);
    // The button goes to the newest rows at once.
    fireEvent.click(screen.getByRole("button", { name: "1 new message" }));
    await waitFor(() => expect(screen.getByText("late news")).toBeInTheDocument());
    expect(rendered()).toBe(120);
    expect(document.querySelector(".bv-bottom-line")).toBeNull();
  }, 60_000);

  it("an older page that comes after the reader went down waits above the window, which keeps the rows read", async () => {
    let answer: (page: { messages: Message[]; hasMore: boolean }) => void = () => {};
    const api = fakeApi({ messages: () => new Promise((resolve) => (answer = resolve)) });
    view({ state: seeded(history(300)), api });
    for (let i = 0; i < 4; i++) await fireTop();
    expect(api.messages).toHaveBeenCalledWith("c1", "m0");
    // Meanwhile the reader went far down: the top sentinel is out of reach.
    const line = document.querySelector<HTMLElement>(".bv-top-line")!;
    line.getBoundingClientRect = () => ({ ...new DOMRect(0, -5000, 10, 1), bottom: -4999 }) as DOMRect;
    await act(async () => answer({ messages: history(50, -50), hasMore: true }));
    expect(rendered()).toBe(300);
    expect([renderedIds()[0], renderedIds().at(-1)]).toEqual(["msg-m0", "msg-m299"]);
  }, 60_000);

  it("the composer's arrow up edits the last own message even when the window ends above it", async () => {
    view({ state: seeded(history(400)) });
    for (let i = 0; i < 4; i++) await fireTop();
    expect(renderedIds().at(-1)).toBe("msg-m339");
    const field = document.querySelector<HTMLElement>(".bv-composer-input")!;
    await act(async () => void fireEvent.keyDown(field, { key: "ArrowUp" }));
    await waitFor(() => expect(document.querySelector("#msg-m399 textarea")).toBe(document.activeElement));
  }, 60_000);

  it("loads the cache's page, then the service's; a failure toasts only when nothing is shown", async () => {
    const cached = history(3);
    const cache = { messages: vi.fn(async () => ({ messages: cached, hasMore: true as const })) };
    const api = fakeApi({ messages: async () => { throw new Error("Could not reach Torvane. Check your connection."); } });
    const v = view({ api, cache, state: (s) => ({ ...seeded([])(s), messages: {}, fresh: new Set() }) });
    expect(screen.getByRole("status", { name: "Loading messages" })).toBeInTheDocument();
    await waitFor(() => expect(rendered()).toBe(3));
    expect(v.actions.find((a) => a.type === "page")).toMatchObject({ fromCache: true });
    await waitFor(() => expect(api.messages).toHaveBeenCalledTimes(1));
    await act(async () => {});
    // The cached rows stay on screen: no toast says the conversation could not be reached.
    expect(toasts).toEqual([]);
    cleanup();
    const empty = { messages: vi.fn(async () => undefined) };
    view({ api, cache: empty, state: (s) => ({ ...seeded([])(s), messages: {}, fresh: new Set() }) });
    await waitFor(() => expect(toasts).toEqual([["error", "Could not reach Torvane. Check your connection."]]));
  });

  it("asks for the newest page again when a reload makes its conversation stale, keeping what is read", async () => {
    const missed = aMessage({ id: "missed", senderId: "u2", body: "posted while cut off", createdAt: new Date(T + 50 * 60_000).toISOString() });
    const api = fakeApi({ messages: async () => ({ messages: [...history(40, 10), missed], hasMore: true }) });
    const v = view({ api, state: seeded(history(50)) });
    await act(async () => {});
    expect(api.messages).not.toHaveBeenCalled();
    // The reload after a reconnection forgets which conversations are fresh.
    await v.dispatch({ type: "load", people: [], channels: [aChannel({ id: "c1", name: "general", isMember: true })] });
    await waitFor(() => expect(screen.getByText("posted while cut off")).toBeInTheDocument());
    expect(api.messages).toHaveBeenCalledTimes(1);
    expect(api.messages).toHaveBeenCalledWith("c1");
    // The earlier rows the page joins stay.
    expect(rendered()).toBe(51);
    await v.dispatch({ type: "conversations", channels: [aChannel({ id: "c2" })] });
    expect(api.messages).toHaveBeenCalledTimes(1);
  });

  it("does not ask again for a conversation already fresh", async () => {
    const api = fakeApi();
    view({ api, state: seeded(history(5)) });
    await act(async () => {});
    expect(api.messages).not.toHaveBeenCalled();
  });

  it("stops a jump to the first unread after 20 pages", async () => {
    let n = 0;
    const api = fakeApi({
      messages: async () => {
        n += 1;
        return { messages: history(1, -n), hasMore: true };
      },
    });
    const channel = aChannel({ id: "c1", name: "general", isMember: true, unreadCount: 40, lastReadAt: "2020-01-01T00:00:00Z" });
    view({ api, state: seeded(history(30, 0, () => "u2"), {}, channel) });
    const jump = await screen.findByRole("button", { name: "Jump" });
    expect(document.querySelector(".bv-unread-banner")?.textContent).toMatch(/^40 new messages since /);
    await act(async () => fireEvent.click(jump));
    await waitFor(() => expect(document.querySelector(".bv-unread-banner")).toBeNull());
    expect(api.messages).toHaveBeenCalledTimes(20);
  });

  it("after a jump to the first unread, the sentinel at the top asks for earlier pages again", async () => {
    const api = fakeApi({
      messages: async (_id: string, before?: string) => {
        const from = Number(before!.slice(1));
        return { messages: history(10, from - 10), hasMore: true };
      },
    });
    const since = new Date(T - 30 * 60_000).toISOString();
    const channel = aChannel({ id: "c1", name: "general", isMember: true, unreadCount: 40, lastReadAt: since });
    view({ api, state: seeded(history(30, 0, () => "u2"), {}, channel) });
    const jump = await screen.findByRole("button", { name: "Jump" });
    // The jump ends with the list's top in view, where the sentinel stays near.
    sentinel.near = true;
    await act(async () => fireEvent.click(jump));
    await waitFor(() => expect(document.querySelector(".bv-unread-banner")).toBeNull());
    await waitFor(() => expect(api.messages).toHaveBeenCalledWith("c1", "m-30"));
    // Three pages for the jump, then the sentinel's (which goes on while it stays near).
    expect(api.messages.mock.calls.slice(0, 4).map(([, before]) => before)).toEqual(["m0", "m-10", "m-20", "m-30"]);
  });

  it("an earlier page that failed is asked for again on the next scroll, not over and over", async () => {
    const api = fakeApi({ messages: async () => { throw new Error("Could not reach Torvane. Check your connection."); } });
    view({ api, state: seeded(history(20)) });
    sentinel.near = true;
    await fireTop();
    for (let i = 0; i < 5; i++) await act(async () => {});
    expect(api.messages).toHaveBeenCalledTimes(1);
    await act(async () => fireEvent.scroll(document.querySelector(".bv-messages")!));
    await waitFor(() => expect(api.messages).toHaveBeenCalledTimes(2));
    for (let i = 0; i < 5; i++) await act(async () => {});
    expect(api.messages).toHaveBeenCalledTimes(2);
    expect(toasts).toEqual([]);
  });

  it("jumps to the latest page when the user sends while reading a stretch of history", async () => {
    const api = fakeApi({ messages: async () => ({ messages: history(5, 500), hasMore: true }) });
    const v = view({ api, state: seeded(history(10), { newer: { c1: true } }) });
    expect(screen.getByRole("button", { name: /Jump to latest/ })).toBeInTheDocument();
    v.dispatch({ type: "pending", message: aMessage({ id: "tmp", clientId: "tmp", senderId: "u1", pending: "sending", createdAt: new Date().toISOString() }) });
    await waitFor(() => expect(v.actions.some((a) => a.type === "around")).toBe(true));
    expect(api.messages).toHaveBeenCalledWith("c1");
    await waitFor(() => expect(screen.queryByRole("button", { name: /Jump to latest/ })).toBeNull());
  });

  describe("a page that comes after its list was replaced stays out of it", () => {
    const held = () => {
      let answer: (page: unknown) => void = () => {};
      const call = vi.fn(() => new Promise((resolve) => (answer = resolve)));
      return { call, answer: (page: unknown) => act(async () => answer(page)) };
    };
    type View = ReturnType<typeof view>;
    it.each<[string, (v: View) => Promise<void>]>([
      ["Jump to latest", () => act(async () => void fireEvent.click(screen.getByRole("button", { name: /Jump to latest/ })))],
      [
        "a message sent",
        async (v) => {
          const sent = aMessage({ id: "c_1", clientId: "c_1", senderId: "u1", body: "sent now", createdAt: new Date(T + 600 * 60_000).toISOString() });
          await v.dispatch({ type: "pending", message: { ...sent, pending: "sending" } });
          await waitFor(() => expect(v.actions.some((a) => a.type === "around")).toBe(true));
          // The service has it: the unsent copy goes.
          await v.dispatch({ type: "upsert", message: { ...sent, id: "m-sent" } });
        },
      ],
    ])("a newer page asked below a stretch, landing after %s brought the latest, is dropped", async (_, replace) => {
      const newer = held();
      const api = fakeApi({ newer: newer.call, messages: async () => ({ messages: history(5, 500), hasMore: true }) });
      const v = view({ api, state: seeded(history(10), { newer: { c1: true } }) });
      // The stretch's end is in view: the next page below is asked for at once, and is late.
      await waitFor(() => expect(newer.call).toHaveBeenCalledWith("c1", "m9"));
      await replace(v);
      await waitFor(() => expect(renderedIds()).toContain("msg-m504"));
      await newer.answer({ messages: history(5, 10), hasNewer: true });
      expect(renderedIds().filter((id) => id !== "msg-m-sent")).toEqual(["msg-m500", "msg-m501", "msg-m502", "msg-m503", "msg-m504"]);
      expect(screen.queryByRole("button", { name: /Jump to latest/ })).toBeNull();
    });

    it("an older page asked before a message was opened elsewhere in the history is dropped", async () => {
      const older = held();
      const api = fakeApi({ messages: older.call });
      const v = view({ api, state: seeded(history(20)) });
      await fireTop();
      expect(api.messages).toHaveBeenCalledWith("c1", "m0");
      await v.dispatch({ type: "around", channelId: "c1", messages: history(3, 300), hasMore: true, hasNewer: true, asked: Date.now() });
      await older.answer({ messages: history(10, -10), hasMore: true });
      expect(renderedIds()).toEqual(["msg-m300", "msg-m301", "msg-m302"]);
    });

    it("an older page that brings only rows already loaded ends the asking", async () => {
      const api = fakeApi({ messages: async () => ({ messages: history(5), hasMore: true }) });
      view({ api, state: seeded(history(20)) });
      sentinel.near = true;
      await fireTop();
      for (let i = 0; i < 5; i++) await act(async () => {});
      expect(api.messages).toHaveBeenCalledTimes(1);
      expect(document.querySelector(".bv-top-line")).toBeNull();
    });
  });

  it("a stretch of history opened on a message does not follow the bottom: the reader stays where the message is shown", async () => {
    const api = fakeApi({ newer: () => new Promise(() => {}) });
    view({ api, state: seeded(history(50), { newer: { c1: true } }) });
    const box = document.querySelector<HTMLElement>(".bv-messages")!;
    let at = 0;
    Object.defineProperty(box, "scrollHeight", { configurable: true, get: () => 5000 });
    Object.defineProperty(box, "clientHeight", { configurable: true, get: () => 500 });
    Object.defineProperty(box, "scrollTop", { configurable: true, get: () => at, set: (v: number) => void (at = Math.min(v, 4500)) });
    // Rows change size as pictures load; a new row comes in.
    await act(async () => void box.dispatchEvent(new Event("load")));
    expect(at).toBe(0);
  });

  it("marks read on Escape unless a dialog of the kit is open", async () => {
    const v = view({ api: fakeApi(), state: seeded(history(3)) });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(v.socket.send).toHaveBeenCalledWith({ type: "read", channelId: "c1" });
    expect(v.actions.at(-1)).toEqual({ type: "read", channelId: "c1" });
    const dialog = document.createElement("div");
    dialog.setAttribute("data-slot", "dialog-content");
    document.body.append(dialog);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(v.socket.send).toHaveBeenCalledTimes(1);
    dialog.remove();
  });

  it("shows the intro at the very beginning and the read-only line when the user cannot write", async () => {
    const archived = aChannel({ id: "c1", name: "old", isMember: true, archived: true });
    view({ api: fakeApi(), state: seeded(history(2), { hasMore: { c1: false } }, archived) });
    expect(document.querySelector(".bv-intro")?.textContent).toContain("Welcome to #old");
    expect(screen.getByText("This channel is archived · read only")).toBeInTheDocument();
  });

  it("counts new rows below once the user scrolls up, even when the view's own scroll to the bottom fired no event", async () => {
    const { r, box, top } = await atTheBottom();
    top.set(1000);
    fireEvent.scroll(box);
    for (const [i, id] of ["b1", "b2"].entries()) {
      await r.dispatch({ type: "upsert", message: aMessage({ id, senderId: "u2", body: id, createdAt: new Date(T + (51 + i) * 60_000).toISOString() }) });
    }
    expect(screen.getByRole("button", { name: "2 new messages" })).toBeTruthy();
    expect(top.get()).toBe(1000);
  });

  it("scrolls at the bottom render the view again only when the count below or the unread marker changes", async () => {
    const commits: string[] = [];
    const { r, box, top } = await atTheBottom(commits);
    // The new row has the pins asked for again, a moment later: that answer is not the scrolls' doing.
    await waitFor(() => expect(r.api.pins).toHaveBeenCalledTimes(2));
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    commits.length = 0;
    for (let i = 0; i < 3; i++) fireEvent.scroll(box);
    await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(commits).toEqual([]);
    // The count still comes and goes: up, a row from someone else, back down.
    top.set(1000);
    fireEvent.scroll(box);
    await r.dispatch({ type: "upsert", message: aMessage({ id: "b1", senderId: "u2", body: "b1", createdAt: new Date(T + 51 * 60_000).toISOString() }) });
    expect(screen.getByRole("button", { name: "1 new message" })).toBeTruthy();
    top.set(4500);
    fireEvent.scroll(box);
    await act(() => Promise.resolve());
    expect(screen.queryByRole("button", { name: "1 new message" })).toBeNull();
  });

  it("a reader at the bottom stays there when the list gets lower (the composer grows)", async () => {
    const resized: Array<{ run: () => void; targets: Element[] }> = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        entry: { run: () => void; targets: Element[] };
        constructor(callback: () => void) {
          this.entry = { run: callback, targets: [] };
          resized.push(this.entry);
        }
        observe(target: Element) {
          this.entry.targets.push(target);
        }
        unobserve() {}
        disconnect() {
          this.entry.targets = [];
        }
      },
    );
    const { box, top } = await atTheBottom();
    let height = 500;
    Object.defineProperty(box, "clientHeight", { configurable: true, get: () => height });
    Object.defineProperty(box, "scrollTop", {
      configurable: true,
      get: () => top.get(),
      set: (v: number) => top.set(Math.min(v, 5000 - height)),
    });
    height = 395;
    await act(async () => resized.filter((o) => o.targets.includes(box)).forEach((o) => o.run()));
    expect(top.get()).toBe(5000 - 395);
  });

  it("a picture that loads before the scroll event is handled does not pull the user back to the bottom", async () => {
    const { r, box, top } = await atTheBottom();
    top.set(0);
    fireEvent.load(box);
    await r.dispatch({ type: "upsert", message: aMessage({ id: "b1", senderId: "u2", body: "b1", createdAt: new Date(T + 51 * 60_000).toISOString() }) });
    expect(top.get()).toBe(0);
    expect(screen.getByRole("button", { name: "1 new message" })).toBeTruthy();
  });
});
