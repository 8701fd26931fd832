import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../../core/apiClient";
import { Chat, type ChatContextValue } from "../../core/chatContext";
import { initialChatState, type ChatState } from "../../core/chatState";
import { Drafts } from "../../core/drafts";
import { MESSAGE_LIMIT } from "../../core/limits";
import { aPerson, aWorkspace } from "../../core/testing/builders";
import { deferred } from "../../core/testing/deferred";
import { UploadQueueModel } from "../../core/uploadQueue";
import { textOffsetOf } from "../input/richText";
import { Composer, type ComposerProps, type DroppedFiles } from "./Composer";
import type { ComposerServices } from "./services";

const toasts = vi.hoisted(() => ({ heavy: vi.fn(), refused: vi.fn(), saved: vi.fn(), error: vi.fn() }));
vi.mock("../../ui/toast", () => ({ toast: toasts }));

const ben = aPerson({ userId: "u-ben", name: "Ben Okafor", role: "Engineer" });
const bea = aPerson({ userId: "u-bea", name: "Bea Lund", role: "Design" });
const ana = aPerson({ userId: "u-ana", name: "Ana Lima" });

type Setup = {
  field: HTMLDivElement;
  services: ComposerServices & { outbox: { send: ReturnType<typeof vi.fn> } };
  api: { shareFile: ReturnType<typeof vi.fn>; schedule: ReturnType<typeof vi.fn>; peoplePage: ReturnType<typeof vi.fn> };
  socket: { send: ReturnType<typeof vi.fn> };
  dispatch: ReturnType<typeof vi.fn>;
  rerender(props?: Partial<ComposerProps>, state?: Partial<ChatState>): void;
};

function setup(props: Partial<ComposerProps> = {}, over: Partial<ChatState> = {}, drafts = new Drafts()): Setup {
  const api = {
    shareFile: vi.fn(() => new Promise(() => {})),
    schedule: vi.fn(() => Promise.resolve({})),
    peoplePage: vi.fn(() => Promise.resolve({ items: [], nextCursor: null })),
  };
  const socket = { send: vi.fn() };
  const dispatch = vi.fn();
  const services = { drafts, outbox: { send: vi.fn(() => "client-1") }, uploads: new UploadQueueModel() };
  const value = (state: Partial<ChatState>): ChatContextValue =>
    ({
      state: {
        ...initialChatState("u-ana", aWorkspace()),
        people: { "u-ana": ana, "u-ben": ben, "u-bea": bea },
        ...over,
        ...state,
      },
      dispatch,
      api: api as unknown as ApiClient,
      socket,
    }) as unknown as ChatContextValue;
  const tree = (p: Partial<ComposerProps>, state: Partial<ChatState>): ReactNode => (
    <Chat.Provider value={value(state)}>
      <Composer channelId="c-general" threadId={null} placeholder="Message #general" services={services} {...props} {...p} />
    </Chat.Provider>
  );
  const view = render(tree({}, {}));
  const field = view.container.querySelector<HTMLDivElement>(".bv-composer-input")!;
  return { field, services, api, socket, dispatch, rerender: (p = {}, s = {}) => view.rerender(tree(p, s)) };
}

/** As the web view types: the field's text becomes `text` with the caret at its end (or at `caret`). */
function typeText(field: HTMLElement, text: string, caret = text.length): void {
  act(() => {
    const node = document.createTextNode(text);
    field.replaceChildren(node);
    field.focus();
    placeCaret(node, caret);
    fireEvent.input(field);
  });
}

function placeCaret(node: Node, offset: number): void {
  const range = document.createRange();
  range.setStart(node, offset);
  range.collapse(true);
  window.getSelection()!.removeAllRanges();
  window.getSelection()!.addRange(range);
}

function caretOf(field: HTMLElement): number {
  const sel = window.getSelection()!;
  return textOffsetOf(field, sel.anchorNode!, sel.anchorOffset);
}

const valueOf = (field: HTMLElement) => field.textContent;
const sendButton = () => screen.getByRole("button", { name: "Send" });
const enter = (field: HTMLElement, init: KeyboardEventInit = {}) => fireEvent.keyDown(field, { key: "Enter", ...init });
const nextFrame = () => act(() => vi.advanceTimersByTime(20));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "performance", "Date"] });
  vi.advanceTimersByTime(10_000);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  for (const t of Object.values(toasts)) t.mockReset();
});

describe("Composer drafts", () => {
  it("opens with the scope's draft, caret at its end, and keeps each conversation's draft across a switch", () => {
    const drafts = new Drafts();
    drafts.set("c-general:", "hello there");
    const t = setup({}, {}, drafts);
    expect(valueOf(t.field)).toBe("hello there");
    nextFrame();
    expect(document.activeElement).toBe(t.field);
    expect(caretOf(t.field)).toBe(11);

    t.rerender({ channelId: "c-design" });
    expect(valueOf(t.field)).toBe("");
    typeText(t.field, "half a thought");
    expect(drafts.get("c-design:")).toBe("half a thought");

    t.rerender({ channelId: "c-general" });
    expect(valueOf(t.field)).toBe("hello there");
    t.rerender({ channelId: "c-design" });
    expect(valueOf(t.field)).toBe("half a thought");
    nextFrame();
    expect(caretOf(t.field)).toBe(14);
  });

  it("fills an empty field with a draft that loads late, and leaves a typed one alone", () => {
    const t = setup();
    act(() => t.services.drafts.set("c-general:", "from the cache"));
    expect(valueOf(t.field)).toBe("from the cache");

    const u = setup({ channelId: "c-other" });
    typeText(u.field, "typed");
    act(() => u.services.drafts.set("c-other:", "typed"));
    expect(valueOf(u.field)).toBe("typed");
  });

  it("marks the text settled 700 ms after it last changed", () => {
    const t = setup();
    const panel = () => t.field.closest(".bv-composer")!;
    expect(panel().hasAttribute("data-settled")).toBe(true);
    typeText(t.field, "a");
    expect(panel().hasAttribute("data-settled")).toBe(false);
    act(() => vi.advanceTimersByTime(699));
    expect(panel().hasAttribute("data-settled")).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(panel().hasAttribute("data-settled")).toBe(true);
  });
});

describe("Composer typing frames", () => {
  it("sends at most one typing frame per 3 s, and none for an empty text", () => {
    const t = setup({ threadId: "m-1" });
    typeText(t.field, "a");
    typeText(t.field, "ab");
    expect(t.socket.send.mock.calls).toEqual([[{ type: "typing", channelId: "c-general", threadId: "m-1" }]]);
    act(() => vi.advanceTimersByTime(3_001));
    typeText(t.field, "");
    expect(t.socket.send).toHaveBeenCalledTimes(1);
    typeText(t.field, "abc");
    expect(t.socket.send).toHaveBeenCalledTimes(2);
  });

  it("shows who else types in this scope", () => {
    const typing = { "c-general:": { "u-ben": { name: "Ben Okafor", at: 1 }, "u-ana": { name: "Ana Lima", at: 1 } } };
    setup({}, { typing });
    expect(document.querySelector(".bv-typing")).toHaveTextContent("Ben Okafor is typing…");
  });
});

describe("Composer sending", () => {
  it.each<[string, (t: Setup) => void]>([
    ["two clicks on Send", () => {
      fireEvent.click(sendButton());
      fireEvent.click(sendButton());
    }],
    ["Enter and a repeated Enter", (t) => {
      enter(t.field);
      enter(t.field, { repeat: true });
    }],
    ["Ctrl+Enter racing Enter", (t) => {
      enter(t.field, { ctrlKey: true });
      enter(t.field);
    }],
  ])("%s send one message", (_, twice) => {
    const t = setup();
    typeText(t.field, "*Ship it* today @Ben Okafor :bv-fire:");
    act(() => twice(t));
    expect(t.services.outbox.send.mock.calls).toEqual([
      [{ channelId: "c-general", threadId: null, body: "*Ship it* today <@u-ben> :bv-fire:", me: { userId: "u-ana", name: "Ana Lima", image: null } }],
    ]);
    expect(valueOf(t.field)).toBe("");
    expect(t.services.drafts.get("c-general:")).toBe("");
    expect(document.activeElement).toBe(t.field);
  });

  it("a held Enter never sends", () => {
    const t = setup();
    typeText(t.field, "held");
    act(() => void enter(t.field, { repeat: true }));
    expect(t.services.outbox.send).not.toHaveBeenCalled();
    expect(valueOf(t.field)).toBe("held");
  });

  it("two clicks with files attached start one upload, with the text on it", () => {
    const t = setup();
    const start = vi.spyOn(t.services.uploads, "start");
    const files = [new File(["x".repeat(10)], "a.png", { type: "image/png" }), new File(["y"], "b.txt")];
    t.rerender({ dropped: { files } });
    typeText(t.field, "Figures attached");
    act(() => {
      fireEvent.click(sendButton());
      fireEvent.click(sendButton());
    });
    expect(start).toHaveBeenCalledTimes(1);
    expect(start.mock.calls[0].slice(1)).toEqual(["c-general", null, files, "Figures attached"]);
    expect(t.services.outbox.send).not.toHaveBeenCalled();
    expect(document.querySelector(".bv-pending")).toBeNull();
  });

  it.each<[string, string | null]>([
    ["//shrug", "/shrug"],
    ["  spaced  ", "spaced"],
    ["   ", null],
    ["- item\n- ", "- item"],
  ])("%j sends %j", (typed, sent) => {
    const t = setup();
    typeText(t.field, typed);
    act(() => void fireEvent.click(sendButton()));
    expect(t.services.outbox.send.mock.calls.map((c) => c[0].body)).toEqual(sent === null ? [] : [sent]);
  });

  it.each<[number, boolean]>([
    [MESSAGE_LIMIT, true],
    [MESSAGE_LIMIT + 1, false],
  ])("a text of %i characters can be sent: %s", (length, sendable) => {
    const t = setup();
    typeText(t.field, "x".repeat(length));
    expect(sendButton()).toHaveProperty("disabled", !sendable);
    expect(document.querySelector(".bv-length")?.textContent).toBe(sendable ? "0 left" : "Too long by 1");
    act(() => void enter(t.field));
    expect(t.services.outbox.send).toHaveBeenCalledTimes(sendable ? 1 : 0);
  });

  it("Send is disabled while the text is blank and nothing is attached", () => {
    const t = setup();
    expect(sendButton()).toHaveProperty("disabled", true);
    typeText(t.field, "  ");
    expect(sendButton()).toHaveProperty("disabled", true);
    t.rerender({ dropped: { files: [new File(["z"], "z.txt")] } });
    expect(sendButton()).toHaveProperty("disabled", false);
  });

  it("Shift+Enter is left to the field; with enter-sends off Enter is too, and Ctrl+Enter sends", () => {
    const t = setup({}, { prefs: { prefs: { messages: { enterSends: false } }, pausedUntil: null, focusUntil: null } });
    typeText(t.field, "one");
    act(() => void enter(t.field, { shiftKey: true }));
    act(() => void enter(t.field));
    expect(t.services.outbox.send).not.toHaveBeenCalled();
    expect(valueOf(t.field)).toBe("one\n\n");
    act(() => void enter(t.field, { ctrlKey: true }));
    expect(t.services.outbox.send.mock.calls.map((c) => c[0].body)).toEqual(["one"]);
  });
});

describe("Composer and the upload queue", () => {
  it("takes back the text of a cancelled upload, before what was typed since", async () => {
    const t = setup();
    const share = deferred();
    t.api.shareFile.mockImplementation(() => share.promise);
    t.rerender({ dropped: { files: [new File(["png"], "fig.png", { type: "image/png" })] } });
    typeText(t.field, "Figures attached");
    act(() => void enter(t.field));
    expect(valueOf(t.field)).toBe("");
    typeText(t.field, "and more");
    const [item] = t.services.uploads.in("c-general:");
    act(() => t.services.uploads.dismiss(item.id));
    expect(valueOf(t.field)).toBe("Figures attached\nand more");
    expect(t.services.drafts.get("c-general:")).toBe("Figures attached\nand more");
  });

  it("a text handed back while another conversation was open waits for its composer", () => {
    const uploads = new UploadQueueModel();
    const api = { shareFile: () => new Promise(() => {}) } as unknown as ApiClient;
    const [id] = uploads.start(api, "c-design", null, [new File(["x"], "x.txt")], "the note");
    const t = setup({ services: { drafts: new Drafts(), outbox: { send: vi.fn() }, uploads } });
    act(() => uploads.dismiss(id));
    expect(valueOf(t.field)).toBe("");
    t.rerender({ channelId: "c-design" });
    expect(valueOf(t.field)).toBe("the note");
  });
});

describe("Composer files", () => {
  it("a paste that carries files attaches them and pastes no text; refusals raise their toasts", () => {
    const t = setup();
    const png = new File(["png"], "shot.png", { type: "image/png" });
    const exe = new File(["MZ"], "tool.exe");
    const huge = new File(["x"], "huge.zip");
    Object.defineProperty(huge, "size", { value: 600 * 1024 * 1024 });
    const paste = new Event("paste", { bubbles: true, cancelable: true });
    Object.assign(paste, { clipboardData: { files: [png, exe, huge], getData: () => "shot.png" } });
    act(() => void t.field.dispatchEvent(paste));
    expect(paste.defaultPrevented).toBe(true);
    expect(valueOf(t.field)).toBe("");
    expect([...document.querySelectorAll(".bv-pending-name")].map((n) => n.textContent)).toEqual(["shot.png"]);
    expect(toasts.refused).toHaveBeenCalledTimes(1);
    expect(toasts.heavy).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    expect(document.querySelector(".bv-pending")).toBeNull();
  });

  it("each drop adds its files once", () => {
    const t = setup();
    const dropped: DroppedFiles = { files: [new File(["a"], "a.txt")] };
    t.rerender({ dropped });
    t.rerender({ dropped });
    t.rerender({ dropped: { files: [new File(["b"], "b.txt")] } });
    expect([...document.querySelectorAll(".bv-pending-name")].map((n) => n.textContent)).toEqual(["a.txt", "b.txt"]);
  });
});

describe("Composer mentions", () => {
  it("offers people for an @ query, moves with the arrows and picks with Enter", () => {
    const t = setup();
    typeText(t.field, "hi @B");
    const names = () => [...document.querySelectorAll(".bv-mention-option .bv-mention-name")].map((n) => n.textContent);
    expect(names()).toEqual(["Bea Lund", "Ben Okafor"]);
    act(() => void fireEvent.keyDown(t.field, { key: "ArrowDown" }));
    expect(document.querySelector(".bv-mention-option[data-active]")).toHaveTextContent("Ben Okafor");
    act(() => void enter(t.field));
    expect(valueOf(t.field)).toBe("hi @Ben Okafor ");
    expect(caretOf(t.field)).toBe(15);
    expect(document.querySelector(".bv-mention-popup")).toBeNull();
    expect(t.services.outbox.send).not.toHaveBeenCalled();
  });

  it("the mention button opens the list at a new @, and the query fetches people", async () => {
    const t = setup();
    typeText(t.field, "ask");
    fireEvent.click(screen.getByRole("button", { name: "Mention someone" }));
    expect(valueOf(t.field)).toBe("ask @");
    expect(document.querySelectorAll(".bv-mention-option")).toHaveLength(3);
    typeText(t.field, "ask @Zed");
    await act(async () => vi.advanceTimersByTime(150));
    expect(t.api.peoplePage).toHaveBeenCalledWith({ q: "Zed", limit: 20 });
  });
});

describe("Composer tools", () => {
  it("a tool keeps the focus in the field and formats the selection", () => {
    const t = setup();
    typeText(t.field, "make bold", 4);
    act(() => {
      const node = t.field.firstChild!;
      const range = document.createRange();
      range.setStart(node, 0);
      range.setEnd(node, 4);
      window.getSelection()!.removeAllRanges();
      window.getSelection()!.addRange(range);
    });
    const bold = screen.getByRole("button", { name: "Bold" });
    expect(fireEvent.mouseDown(bold)).toBe(false);
    fireEvent.click(bold);
    expect(valueOf(t.field)).toBe("*make* bold");
  });

  it("a list button sets the list flag, so Enter on the first line continues the list", () => {
    const t = setup();
    typeText(t.field, "first");
    fireEvent.click(screen.getByRole("button", { name: "Bulleted list" }));
    expect(valueOf(t.field)).toBe("- first");
    act(() => void enter(t.field));
    expect(valueOf(t.field)).toBe("- first\n- ");
    expect(t.services.outbox.send).not.toHaveBeenCalled();
  });
});

describe("Composer scheduling", () => {
  async function pickPreset(label: string) {
    const trigger = screen.getByRole("button", { name: "Schedule message" });
    act(() => {
      fireEvent.keyDown(trigger, { key: "Enter" });
    });
    fireEvent.click(await screen.findByRole("menuitem", { name: label }));
  }

  it("is disabled while a file is attached or the text is blank", () => {
    const t = setup();
    const trigger = () => screen.getByRole("button", { name: "Schedule message" });
    expect(trigger()).toHaveProperty("disabled", true);
    typeText(t.field, "later");
    expect(trigger()).toHaveProperty("disabled", false);
    t.rerender({ dropped: { files: [new File(["z"], "z.txt")] } });
    expect(trigger()).toHaveProperty("disabled", true);
  });

  it("schedules the outgoing text and clears the composer; a failure keeps it", async () => {
    vi.useRealTimers();
    const t = setup({ threadId: "m-9" });
    typeText(t.field, "ping @Ben Okafor");
    await pickPreset("Tomorrow at 9:00 AM");
    await act(async () => {});
    expect(t.api.schedule).toHaveBeenCalledWith("c-general", "ping <@u-ben>", expect.any(Date), "m-9");
    expect(valueOf(t.field)).toBe("");
    expect(toasts.saved.mock.calls[0][0]).toBe("Scheduled for tomorrow at 9:00 AM");
    toasts.saved.mock.calls[0][1].action.onClick();
    expect(t.dispatch).toHaveBeenCalledWith({ type: "pane", pane: { kind: "scheduled" } });

    t.api.schedule.mockImplementation(() => Promise.reject(new Error("")));
    typeText(t.field, "again");
    await pickPreset("Monday at 9:00 AM");
    await act(async () => {});
    expect(toasts.error).toHaveBeenCalledWith("Could not schedule it.");
    expect(valueOf(t.field)).toBe("again");
  });
});
