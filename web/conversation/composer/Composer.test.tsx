import { PrefsSaver } from "../../prefs/prefsSaver";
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

const toasts = vi.hoisted(() => ({ heavy: vi.fn(), refused: vi.fn(), saved: vi.fn(), error: vi.fn(), success: vi.fn() }));
vi.mock("../../ui/toast", () => ({ toast: toasts }));

const ben = aPerson({ userId: "u-ben", name: "Ben Okafor", role: "Engineer" });
const bea = aPerson({ userId: "u-bea", name: "Bea Lund", role: "Design" });
const ana = aPerson({ userId: "u-ana", name: "Ana Lima" });
const shared = (messageId: string, name: string) => ({
  messageId,
  name,
  size: 2048,
  senderId: "u-ben",
  senderName: "Ben Okafor",
  channelId: "c-design",
  createdAt: "2026-03-01T10:00:00.000Z",
});
const SHARED = [shared("m-deck", "deck.pdf"), shared("m-chart", "chart.png")];

type Setup = {
  field: HTMLDivElement;
  services: ComposerServices & { outbox: { send: ReturnType<typeof vi.fn> } };
  api: Record<
    "shareFile" | "schedule" | "peoplePage" | "channelNotifications" | "updatePreferences" | "createPoll" | "allFiles" | "attachExisting",
    ReturnType<typeof vi.fn>
  >;
  socket: { send: ReturnType<typeof vi.fn> };
  dispatch: ReturnType<typeof vi.fn>;
  rerender(props?: Partial<ComposerProps>, state?: Partial<ChatState>): void;
};

function setup(props: Partial<ComposerProps> = {}, over: Partial<ChatState> = {}, drafts = new Drafts()): Setup {
  const api = {
    shareFile: vi.fn(() => new Promise(() => {})),
    schedule: vi.fn(() => Promise.resolve({})),
    peoplePage: vi.fn(() => Promise.resolve({ items: [], nextCursor: null })),
    channelNotifications: vi.fn(() => Promise.resolve({})),
    updatePreferences: vi.fn(() => Promise.resolve({ prefs: {} })),
    createPoll: vi.fn(() => Promise.resolve({ id: "m-poll" })),
    allFiles: vi.fn(() => Promise.resolve({ items: SHARED, nextCursor: null })),
    attachExisting: vi.fn((_c: string, messageId: string) => Promise.resolve({ id: "copy-" + messageId })),
  };
  const socket = { send: vi.fn() };
  const dispatch = vi.fn();
  const services = { drafts, outbox: { send: vi.fn(() => "client-1") }, uploads: new UploadQueueModel() };
  const prefs = { prefs: {}, pausedUntil: null, focusUntil: null };
  const prefsSaver = new PrefsSaver({ api: api as unknown as ApiClient, getState: () => ({ prefs }), dispatch });
  const value = (state: Partial<ChatState>): ChatContextValue =>
    ({
      state: {
        ...initialChatState("u-ana", aWorkspace()),
        people: { "u-ana": ana, "u-ben": ben, "u-bea": bea },
        prefs,
        ...over,
        ...state,
      },
      dispatch,
      api: api as unknown as ApiClient,
      socket,
      prefsSaver,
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
const key = (field: HTMLElement, k: string, init: KeyboardEventInit = {}) => act(() => void fireEvent.keyDown(field, { key: k, ...init }));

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

  // The app opens its first conversation a moment after the rest of the window.
  it.each([
    { where: "the search field", markup: '<input aria-label="Search">', keeps: true },
    { where: "an open popover's field", markup: '<div role="dialog" data-state="open"><input aria-label="Search"></div>', keeps: true },
    { where: "a closing dialog's field", markup: '<div role="dialog" data-state="closed"><input aria-label="Search"></div>', keeps: false },
    { where: "a button", markup: '<button aria-label="Search">go</button>', keeps: false },
  ])("as it appears, leaves the focus in $where: $keeps", ({ markup, keeps }) => {
    const outside = document.createElement("div");
    outside.innerHTML = markup;
    document.body.append(outside);
    const other = outside.querySelector<HTMLElement>("[aria-label=Search]")!;
    other.focus();
    const t = setup();
    nextFrame();
    expect(document.activeElement).toBe(keeps ? other : t.field);

    // A switch made from that field takes the focus to the new conversation's composer.
    other.focus();
    t.rerender({ channelId: "c-design" });
    nextFrame();
    expect(document.activeElement).toBe(t.field);
    outside.remove();
  });

  it("renders once as it opens, with its draft or with a text handed back meanwhile", () => {
    const drafts = new Drafts();
    drafts.set("c-general:", "hello there");
    // The composer takes its services on every render.
    let renders = 0;
    const services = { outbox: { send: vi.fn() }, uploads: new UploadQueueModel() };
    const counted = Object.defineProperty({ ...services }, "drafts", { get: () => (renders++, drafts), enumerable: true });
    const t = setup({ services: counted as unknown as ComposerServices }, {}, drafts);
    expect(valueOf(t.field)).toBe("hello there");
    expect(renders).toBe(1);
    cleanup();

    const uploads = new UploadQueueModel();
    const api = { shareFile: () => new Promise(() => {}) } as unknown as ApiClient;
    const [id] = uploads.start(api, "c-design", null, [new File(["x"], "x.txt")], "the note");
    uploads.dismiss(id);
    const u = setup({ channelId: "c-design", services: { drafts: new Drafts(), outbox: { send: vi.fn() }, uploads } });
    expect(valueOf(u.field)).toBe("the note");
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

describe("Composer existing files", () => {
  async function addExisting(...names: string[]) {
    act(() => void fireEvent.keyDown(screen.getByRole("button", { name: "Attach" }), { key: "Enter" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Add an existing file" }));
    await act(async () => {});
    for (const name of names) fireEvent.click(screen.getByRole("option", { name: new RegExp(name) }));
    fireEvent.click(screen.getByRole("button", { name: names.length > 1 ? `Insert ${names.length}` : "Insert" }));
  }

  beforeEach(() => vi.useRealTimers());

  it("keeps the text and the chips while a share runs, takes no second send, and clears once it went", async () => {
    const t = setup();
    const share = deferred<unknown>();
    t.api.attachExisting.mockImplementationOnce(() => share.promise);
    await addExisting("deck.pdf");
    expect(document.querySelector(".bv-pending-file[data-existing]")).toHaveTextContent("deck.pdf");
    typeText(t.field, "the deck");
    act(() => void fireEvent.click(sendButton()));
    act(() => void enter(t.field));
    expect(t.api.attachExisting.mock.calls).toEqual([["c-general", "m-deck", { body: "the deck", threadId: null }]]);
    expect(valueOf(t.field)).toBe("the deck");
    expect(sendButton()).toHaveProperty("disabled", true);
    await act(async () => share.resolve({ id: "copy" }));
    expect(valueOf(t.field)).toBe("");
    expect(document.querySelector(".bv-pending")).toBeNull();
    expect(t.dispatch).toHaveBeenCalledWith({ type: "upsert", message: { id: "copy" } });
    expect(t.services.outbox.send).not.toHaveBeenCalled();
  });

  it("with an existing file attached a slash text is no command: it goes with the file", async () => {
    const t = setup();
    t.api.attachExisting.mockImplementationOnce(async () => ({ id: "copy" }));
    await addExisting("deck.pdf");
    typeText(t.field, "/mute");
    expect(screen.queryByRole("listbox", { name: "Commands" })).toBeNull();
    await act(async () => void enter(t.field));
    expect(t.api.channelNotifications).not.toHaveBeenCalled();
    expect(t.api.attachExisting.mock.calls).toEqual([["c-general", "m-deck", { body: "/mute", threadId: null }]]);
    expect(document.querySelector(".bv-pending")).toBeNull();
  });

  it("a failed share leaves the text and the failed file; the next send shares it once more with the text", async () => {
    const t = setup();
    t.api.attachExisting.mockImplementationOnce(() => Promise.reject(new Error("Server error.")));
    await addExisting("deck.pdf", "chart.png");
    typeText(t.field, "the deck");
    await act(async () => void fireEvent.click(sendButton()));
    expect(toasts.error).toHaveBeenCalledWith("deck.pdf: Server error.");
    expect(t.api.attachExisting.mock.calls.map((c) => [c[1], c[2].body])).toEqual([
      ["m-deck", "the deck"],
      ["m-chart", null],
    ]);
    expect(valueOf(t.field)).toBe("the deck");
    expect([...document.querySelectorAll(".bv-pending-file")].map((li) => li.textContent)).toEqual([expect.stringContaining("deck.pdf")]);
    await act(async () => void fireEvent.click(sendButton()));
    expect(t.api.attachExisting.mock.calls.at(-1)?.slice(1)).toEqual(["m-deck", { body: "the deck", threadId: null }]);
    expect(valueOf(t.field)).toBe("");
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

  it("shows each person's face with the online dot", () => {
    const t = setup({}, { online: new Set(["u-ben"]) });
    typeText(t.field, "hi @B");
    const faces = [...document.querySelectorAll(".bv-mention-option .bv-face")];
    expect(faces.map((f) => f.getAttribute("title"))).toEqual(["Bea Lund", "Ben Okafor"]);
    expect(faces.map((f) => f.querySelector(".bv-dot")?.hasAttribute("data-on"))).toEqual([false, true]);
    expect((faces[0] as HTMLElement).style.width).toBe("20px");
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
  it("a custom time opens the pick-a-time dialog and schedules at the time confirmed", async () => {
    vi.useRealTimers();
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 4, 13, 10, 7));
    const t = setup();
    typeText(t.field, "standup notes");
    await pickPreset("Custom time…");
    const dialog = await screen.findByRole("dialog", { name: "Schedule message" });
    expect(dialog).toHaveTextContent("It is sent at the time you pick — if you can still write here then.");
    fireEvent.click(screen.getByRole("button", { name: "Schedule message" }));
    await act(async () => {});
    expect(t.api.schedule).toHaveBeenCalledWith("c-general", "standup notes", new Date(2026, 4, 13, 10, 30), null);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(valueOf(t.field)).toBe("");
    expect(toasts.saved.mock.calls[0][0]).toBe("Scheduled for today at 10:30 AM");
  });
});

describe("Composer slash commands", () => {
  const names = () => [...document.querySelectorAll(".bv-command-option .bv-command-name")].map((n) => n.textContent);
  const active = () => document.querySelector(".bv-command-option[data-active] .bv-command-name")?.textContent;

  it("lists the commands offered here after a slash, narrowed by the letters typed", () => {
    const t = setup();
    typeText(t.field, "/");
    expect(screen.getByRole("listbox", { name: "Commands" })).toBeInTheDocument();
    // No dialog opener and no known channel: only what needs neither.
    expect(names()).toEqual(["/mute", "/unmute", "/away", "/status", "/poll", "/shrug", "/search"]);
    typeText(t.field, "/S");
    expect(names()).toEqual(["/status", "/shrug", "/search"]);
    expect(document.querySelector(".bv-command-option[data-active] .bv-command-args")).toHaveTextContent("[text]");
    typeText(t.field, "/s x");
    expect(screen.queryByRole("listbox", { name: "Commands" })).toBeNull();
    t.rerender({ onDialog: vi.fn(), threadId: "m-1" });
    typeText(t.field, "/");
    // In a thread: no call, mute or channel commands; with an opener, the dialogs.
    expect(names()).toEqual(["/away", "/status", "/poll", "/shrug", "/dm", "/browse", "/search"]);
  });

  it("moves the highlight with the arrows, wrapping, and starts again at the top for a new word", () => {
    const t = setup();
    typeText(t.field, "/s");
    expect(active()).toBe("/status");
    key(t.field, "ArrowUp");
    expect(active()).toBe("/search");
    key(t.field, "ArrowDown");
    expect(active()).toBe("/status");
    key(t.field, "ArrowDown");
    expect(active()).toBe("/shrug");
    typeText(t.field, "/sh");
    expect(active()).toBe("/shrug");
    typeText(t.field, "/s");
    expect(active()).toBe("/status");
  });

  it.each<[string, string, string, string]>([
    ["Tab fills a partly typed name", "/mu", "Tab", "/mute "],
    ["Enter fills a partly typed name", "/mu", "Enter", "/mute "],
    ["Tab fills a name typed out", "/mute", "Tab", "/mute "],
    ["Enter fills a command that takes words", "/status", "Enter", "/status "],
  ])("%s", (_, typed, k, filled) => {
    const t = setup();
    typeText(t.field, typed);
    key(t.field, k);
    expect(valueOf(t.field)).toBe(filled);
    expect(caretOf(t.field)).toBe(filled.length);
    expect(t.api.channelNotifications).not.toHaveBeenCalled();
    expect(t.services.outbox.send).not.toHaveBeenCalled();
  });

  it("Enter on a command typed out runs it and empties the composer; a slash alone is sent", async () => {
    const t = setup();
    typeText(t.field, "/Mute");
    key(t.field, "Enter");
    expect(t.api.channelNotifications).toHaveBeenCalledWith("c-general", { muted: true });
    expect(valueOf(t.field)).toBe("");
    await act(async () => {});
    expect(toasts.success).toHaveBeenCalledWith("Muted");

    typeText(t.field, "/");
    key(t.field, "Enter");
    expect(t.services.outbox.send).toHaveBeenCalledWith(expect.objectContaining({ body: "/" }));
  });

  it("Escape hides the list until the text stops being a slash and letters, and keeps the key from the window", () => {
    const t = setup();
    const windowKeys = vi.fn();
    window.addEventListener("keydown", windowKeys);
    try {
      typeText(t.field, "/mu");
      key(t.field, "Escape");
      expect(screen.queryByRole("listbox", { name: "Commands" })).toBeNull();
      expect(windowKeys).not.toHaveBeenCalled();
      typeText(t.field, "/mut");
      expect(screen.queryByRole("listbox", { name: "Commands" })).toBeNull();
      typeText(t.field, "/mut ");
      typeText(t.field, "/mut");
      expect(names()).toEqual(["/mute"]);
    } finally {
      window.removeEventListener("keydown", windowKeys);
    }
  });

  it("pressing an option runs a command without words at once and fills one that takes them", async () => {
    const t = setup();
    typeText(t.field, "/");
    const option = (name: string) => [...document.querySelectorAll(".bv-command-option")].find((o) => o.querySelector(".bv-command-name")?.textContent === name)!;
    fireEvent.mouseDown(option("/status"));
    expect(valueOf(t.field)).toBe("/status ");
    typeText(t.field, "/");
    fireEvent.mouseDown(option("/away"));
    expect(valueOf(t.field)).toBe("");
    expect(t.api.updatePreferences).toHaveBeenCalledWith({ status: { away: true } });
    await act(async () => {});
    expect(t.dispatch).toHaveBeenCalledWith({ type: "prefs", prefs: expect.objectContaining({ prefs: { status: { away: true } } }) });
    expect(toasts.success).toHaveBeenCalledWith("You're away");
  });

  it("a command that needs words keeps the text and says so; an unknown one is a message; // escapes", () => {
    const t = setup();
    typeText(t.field, "/search ");
    key(t.field, "Enter");
    expect(toasts.error).toHaveBeenCalledWith("/search needs something after it: /search [words]");
    expect(valueOf(t.field)).toBe("/search ");

    typeText(t.field, "/search launch notes");
    key(t.field, "Enter");
    expect(t.dispatch).toHaveBeenCalledWith({ type: "pane", pane: { kind: "search", q: "launch notes" } });
    expect(valueOf(t.field)).toBe("");

    typeText(t.field, "/nosuch x");
    key(t.field, "Enter");
    typeText(t.field, "//mute");
    key(t.field, "Enter");
    expect(t.services.outbox.send.mock.calls.map((c) => c[0].body)).toEqual(["/nosuch x", "/mute"]);
  });

  it("a poll that fails later puts the typed text back; /shrug sends through the outbox", async () => {
    const t = setup({ threadId: "m-7" });
    t.api.createPoll.mockImplementation(() => Promise.reject(new Error("Polls are off here.")));
    const typed = "/poll Lunch? Pizza | Sushi";
    typeText(t.field, typed);
    key(t.field, "Enter");
    expect(t.api.createPoll).toHaveBeenCalledWith("c-general", { question: "Lunch?", options: ["Pizza", "Sushi"], multiple: false, threadId: "m-7" });
    expect(valueOf(t.field)).toBe("");
    await act(async () => {});
    expect(toasts.error).toHaveBeenCalledWith("Polls are off here.");
    expect(valueOf(t.field)).toBe(typed);
    expect(caretOf(t.field)).toBe(typed.length);

    typeText(t.field, "/shrug fine");
    key(t.field, "Enter");
    expect(t.services.outbox.send).toHaveBeenCalledWith(expect.objectContaining({ body: "fine ¯\\_(ツ)_/¯", threadId: "m-7" }));
  });

  it("opens dialogs through the opener, and with a file attached a slash text is a message", () => {
    const onDialog = vi.fn();
    const t = setup({ onDialog });
    typeText(t.field, "/dm");
    key(t.field, "Enter");
    expect(onDialog).toHaveBeenCalledWith({ kind: "dm" });

    t.rerender({ dropped: { files: [new File(["z"], "z.txt")] } });
    typeText(t.field, "/mute");
    expect(screen.queryByRole("listbox", { name: "Commands" })).toBeNull();
    key(t.field, "Enter");
    expect(t.api.channelNotifications).not.toHaveBeenCalled();
    expect(t.services.uploads.in("c-general:")).toHaveLength(1);
  });

  it("two Enters in one task run a command once", () => {
    const t = setup();
    typeText(t.field, "/mute now");
    act(() => {
      fireEvent.keyDown(t.field, { key: "Enter" });
      fireEvent.keyDown(t.field, { key: "Enter" });
    });
    expect(t.api.channelNotifications).toHaveBeenCalledTimes(1);
    expect(t.services.outbox.send).not.toHaveBeenCalled();
  });
});

describe("Composer calculator", () => {
  const offer = () => document.querySelector(".bv-calc-popup");

  it("offers the sum before the caret and Tab puts it in, caret after it", () => {
    const t = setup();
    typeText(t.field, "I paid 12 x 3 =");
    expect(offer()).toHaveTextContent("= 36");
    expect(offer()).toHaveTextContent("Tab");
    key(t.field, "Tab");
    expect(valueOf(t.field)).toBe("I paid 12 x 3 = 36");
    expect(caretOf(t.field)).toBe(18);
    expect(offer()).toBeNull();

    typeText(t.field, "3 * 4 = ");
    key(t.field, "Tab");
    expect(valueOf(t.field)).toBe("3 * 4 = 12");
  });

  it.each<[string, string, number?]>([
    ["typing on drops the offer", "3 * 4 = x"],
    ["no operator offers nothing", "42 ="],
    ["a date offers nothing", "2024-01-05 ="],
    ["inside a code block offers nothing", "```\n3 * 4 =\n```", 11],
    ["nor a caret before the \"=\"", "3 * 4 = and", 5],
    ["but the sum before a caret in the middle is offered", "3 * 4 = and", 7],
  ])("%s", (name, text, caret) => {
    const t = setup();
    typeText(t.field, text, caret);
    if (name.startsWith("but")) expect(offer()).toHaveTextContent("= 12");
    else expect(offer()).toBeNull();
  });

  it("Tab away from the offer drops it; Escape drops it and stays out of the window", () => {
    const t = setup();
    const windowKeys = vi.fn();
    window.addEventListener("keydown", windowKeys);
    try {
      typeText(t.field, "1/3 =");
      expect(offer()).toHaveTextContent("= 0.333333");
      key(t.field, "Escape");
      expect(offer()).toBeNull();
      expect(windowKeys).not.toHaveBeenCalled();

      typeText(t.field, "1/3 =");
      act(() => placeCaret(t.field.firstChild!, 2));
      key(t.field, "Tab");
      expect(offer()).toBeNull();
      expect(valueOf(t.field)).toBe("1/3 =");
    } finally {
      window.removeEventListener("keydown", windowKeys);
    }
  });

  it("an @ list showing takes the place of the offer", () => {
    const t = setup();
    typeText(t.field, "2 + 2 = @B");
    expect(offer()).toBeNull();
  });
});
