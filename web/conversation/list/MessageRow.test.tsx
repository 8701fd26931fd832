import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Profiler, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChatState } from "../../core/chatState";
import type { Message } from "../../core/records";
import { aChannel, aFile, aMessage, aPerson } from "../../core/testing/builders";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import { TooltipProvider } from "../../ui/primitives/overlays";
import { MessageRow } from "./MessageRow";
import { PendingNote, SENDING_NOTE_MS, WAITING_TEXT } from "./PendingNote";

vi.mock("../../ui/brand/MascotView", async () => (await import("../../shell/testing/screens")).fakeMascotModule);
const toasts: Array<[string, string]> = [];
vi.mock("../../ui/toast", () => ({
  toast: new Proxy({}, { get: (_, kind: string) => (text: string) => void toasts.push([kind, text]) }),
}));
const outboxCalls: string[] = [];
vi.mock("../../core/outbox", () => ({
  outbox: { retry: (m: Message) => outboxCalls.push(`retry ${m.id}`), discard: (m: Message) => outboxCalls.push(`discard ${m.id}`) },
}));

beforeEach(() => {
  toasts.length = 0;
  outboxCalls.length = 0;
  vi.stubGlobal("ResizeObserver", class { observe() {} unobserve() {} disconnect() {} });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const state = (s: ChatState): ChatState => ({
  ...s,
  channels: { c1: aChannel({ id: "c1", isMember: true }) },
  people: { u1: aPerson({ userId: "u1", name: "Ana Ito" }), u2: aPerson({ userId: "u2", name: "Ben Ross" }) },
});

function row(m: Message, editing = false, api = fakeApi()) {
  const setEditingId = vi.fn();
  const v = renderInChat(
    <TooltipProvider>
      <MessageRow m={m} compact={false} editing={editing} setEditingId={setEditingId} />
    </TooltipProvider>,
    { api, state },
  );
  return { ...v, setEditingId };
}

describe("MessageRow", () => {
  it("renders again only when a person it names changes, not for other people or unread counts", () => {
    const commits: string[] = [];
    const setEditingId = vi.fn();
    const shown = (id: string, m: Message) => (
      <Profiler id={id} onRender={() => commits.push(id)}>
        <MessageRow m={m} compact={false} editing={false} setEditingId={setEditingId} />
      </Profiler>
    );
    const v = renderInChat(
      <TooltipProvider>
        {shown("a", aMessage({ id: "a", senderId: "u1", body: "ask <@u3>" }))}
        {shown("b", aMessage({ id: "b", senderId: "u2", body: "plain" }))}
      </TooltipProvider>,
      { state },
    );
    commits.length = 0;
    v.dispatch({ type: "people", people: [aPerson({ userId: "u9", name: "Zed Oak" })] });
    v.dispatch({ type: "unread", channelId: "c1", mention: true });
    expect(commits).toEqual([]);
    v.dispatch({ type: "people", people: [aPerson({ userId: "u3", name: "Cleo Park" })] });
    expect(commits).toEqual(["a"]);
    expect(document.querySelector("#msg-a .bv-msg-body")?.textContent).toContain("@Cleo Park");
    commits.length = 0;
    v.dispatch({ type: "people", people: [aPerson({ userId: "u2", name: "Ben Rossi" })] });
    expect(commits).toEqual(["b"]);
    expect(document.querySelector("#msg-b .bv-msg-name")?.textContent).toBe("Ben Rossi");
  });

  it("shows the body by precedence: deleted first, then the text with the edited mark", () => {
    row(aMessage({ id: "a", deleted: true, body: "gone" }));
    expect(screen.getByText("This message was deleted.")).toBeInTheDocument();
    cleanup();
    row(aMessage({ id: "b", senderId: "u2", body: "**hi**", editedAt: "2026-03-02T10:00:00Z" }));
    expect(document.querySelector("#msg-b .bv-msg-body b, #msg-b .bv-msg-body strong")?.textContent).toBe("hi");
    expect(screen.getByText("(edited)")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Edit history" })).toBeNull();
  });

  it.each([
    [":bv-fire:", true, [56]],
    [" :bv-fire:\n:bv-party: :bv-rocket: ", true, [56, 56, 56]],
    [":bv-fire: :bv-nosuch:", true, [56]],
    [":bv-fire: :bv-fire: :bv-fire: :bv-fire:", false, [22, 22, 22, 22]],
    ["hot :bv-fire:", false, [22]],
  ])("%j: large %s, its custom emoji at %j px", (body, jumbo, sizes) => {
    row(aMessage({ id: "m1", senderId: "u2", body }));
    const text = document.querySelector("#msg-m1 .bv-msg-body")!;
    expect(text.hasAttribute("data-jumbo")).toBe(jumbo);
    const shown = [...text.querySelectorAll(".bv-brask-emoji")].map((e) => Number(e.querySelector("img")!.getAttribute("width")));
    expect(shown).toEqual(sizes);
  });

  it("hands a message link's workspace on with its message, so a link into another workspace can be told", async () => {
    const openMessageLink = vi.fn();
    const openMessage = vi.fn();
    renderInChat(
      <TooltipProvider>
        <MessageRow m={aMessage({ id: "m1", senderId: "u2", body: "see velmo://message/w2/m-9" })} compact={false} editing={false} setEditingId={vi.fn()} />
      </TooltipProvider>,
      { state, openMessage, openMessageLink },
    );
    await userEvent.click(screen.getByRole("button", { name: "Message" }));
    expect(openMessageLink).toHaveBeenCalledWith("w2", "m-9");
    expect(openMessage).not.toHaveBeenCalled();
  });

  it("saves an edit on Enter, not while an input method composes, and stays in edit mode on failure", async () => {
    const api = fakeApi({ edit: async () => { throw new Error("Too late to edit"); } });
    const v = row(aMessage({ id: "m1", senderId: "u1", body: "old" }), true, api);
    const box = screen.getByRole("textbox", { name: "Edit message" });
    expect(box).toHaveFocus();
    await userEvent.type(box, " text");
    fireEvent.keyDown(box, { key: "Enter", isComposing: true });
    expect(api.edit).not.toHaveBeenCalled();
    fireEvent.keyDown(box, { key: "Enter" });
    await waitFor(() => expect(toasts).toContainEqual(["error", "Too late to edit"]));
    expect(api.edit).toHaveBeenCalledWith("m1", "old text");
    expect(v.setEditingId).not.toHaveBeenCalled();
    api.edit.mockResolvedValueOnce(undefined);
    fireEvent.keyDown(box, { key: "Enter" });
    await waitFor(() => expect(v.setEditingId).toHaveBeenCalledWith(null));
  });

  it("leaves edit mode without a request when the text was emptied", async () => {
    const api = fakeApi();
    const v = row(aMessage({ id: "m1", senderId: "u1", body: "old" }), true, api);
    await userEvent.clear(screen.getByRole("textbox", { name: "Edit message" }));
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(v.setEditingId).toHaveBeenCalledWith(null);
    expect(api.edit).not.toHaveBeenCalled();
  });

  it("toggles a reaction and marks the user's own", async () => {
    const api = fakeApi({ react: async () => {} });
    row(aMessage({ id: "m1", senderId: "u2", reactions: [{ emoji: "🎉", count: 2, users: ["u1", "u2"] }] }), false, api);
    const reaction = () => document.querySelector<HTMLElement>(".bv-reaction")!;
    expect(reaction()).toHaveAttribute("data-mine");
    expect(reaction().textContent).toBe("🎉 2");
    // Its hint is made when the pointer comes, before the press: the click goes to the button then under it.
    const user = userEvent.setup();
    await user.hover(reaction());
    await user.click(reaction());
    expect(api.react).toHaveBeenCalledWith("m1", "🎉");
  });

  it("opens the own edited message's history from the keyboard: the mark keeps the focus when its popover is made", async () => {
    const api = fakeApi({ edits: async () => ({ previous: [{ editedAt: "2026-03-02T09:00:00Z", body: "first words" }] }) });
    row(aMessage({ id: "m1", senderId: "u1", body: "second words", editedAt: "2026-03-02T10:00:00Z" }), false, api);
    act(() => screen.getByRole("button", { name: "Edit history" }).focus());
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Edit history" }));
    expect(api.edits).not.toHaveBeenCalled();
    await userEvent.keyboard("{Enter}");
    await waitFor(() => expect(document.querySelector(".bv-edit-history li")?.textContent).toContain("first words"));
    expect(api.edits).toHaveBeenCalledWith("m1");
  });

  it("makes the action bar on first hover only, never for pending rows", async () => {
    row(aMessage({ id: "m1", senderId: "u2" }));
    expect(document.querySelector(".bv-msg-actions")).toBeNull();
    fireEvent.mouseEnter(document.getElementById("msg-m1")!);
    expect(document.querySelector(".bv-msg-actions")).not.toBeNull();
    expect(screen.getByRole("button", { name: "Save for later" })).toBeInTheDocument();
    cleanup();
    row(aMessage({ id: "m2", senderId: "u1", pending: "sending" }));
    fireEvent.mouseEnter(document.getElementById("msg-m2")!);
    expect(document.querySelector(".bv-msg-actions")).toBeNull();
  });

  it("asks before deleting, naming the file", async () => {
    const api = fakeApi({ remove: async () => {} });
    row(aMessage({ id: "m1", senderId: "u1", file: aFile() }), false, api);
    fireEvent.mouseEnter(document.getElementById("msg-m1")!);
    const more = screen.getByRole("button", { name: "More actions" });
    await userEvent.click(more);
    await userEvent.keyboard("{Backspace}");
    expect(await screen.findByText("It goes for everybody in the conversation, and so does its file. This cannot be undone.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(toasts).toContainEqual(["saved", "Message deleted"]));
    expect(api.remove).toHaveBeenCalledWith("m1");
  });
});

describe("MessageRow focus after an edit", () => {
  /** A row that really enters and leaves edit mode, above a composer. */
  function EditableRow({ m }: { m: Message }) {
    const [editingId, setEditingId] = useState<string | null>(null);
    return (
      <section className="bv-conv">
        <MessageRow m={m} compact={false} editing={editingId === m.id} setEditingId={setEditingId} />
        <div className="bv-composer-input" contentEditable suppressContentEditableWarning tabIndex={0} aria-label="Composer" />
      </section>
    );
  }

  it.each<[string, string, "click" | "keys", "{Escape}" | "{Enter}"]>([
    ["chosen with the pointer, cancelled", "Composer", "click", "{Escape}"],
    ["chosen with the pointer, saved unchanged", "Composer", "click", "{Enter}"],
    ["chosen with the keyboard, cancelled", "More actions", "keys", "{Escape}"],
    ["chosen with the keyboard, saved unchanged", "More actions", "keys", "{Enter}"],
  ])("an edit %s leaves the focus on %s", async (_, where, how, end) => {
    renderInChat(
      <TooltipProvider>
        <EditableRow m={aMessage({ id: "m1", senderId: "u1", body: "old" })} />
      </TooltipProvider>,
      { api: fakeApi(), state },
    );
    fireEvent.mouseEnter(document.getElementById("msg-m1")!);
    const more = screen.getByRole("button", { name: "More actions" });
    if (how === "click") {
      await userEvent.click(more);
      await userEvent.click(await screen.findByRole("menuitem", { name: /Edit message/ }));
    } else {
      more.focus();
      await userEvent.keyboard("{Enter}");
      await screen.findByRole("menuitem", { name: /Edit message/ });
      await userEvent.keyboard("e");
    }
    const box = await screen.findByRole("textbox", { name: "Edit message" });
    await waitFor(() => expect(box).toHaveFocus());
    await userEvent.keyboard(end);
    await waitFor(() => expect(screen.queryByRole("textbox", { name: "Edit message" })).toBeNull());
    const target = where === "Composer" ? screen.getByLabelText("Composer") : screen.getByRole("button", { name: "More actions" });
    await waitFor(() => expect(target).toHaveFocus());
  });
});

describe("PendingNote", () => {
  it.each([
    ["failed with an error", aMessage({ pending: "failed", error: "Couldn't reach Torvane." }), "Not sent · Couldn't reach Torvane.RetryDelete"],
    ["failed without one", aMessage({ pending: "failed" }), "Not sent"],
  ])("%s", async (_, m, text) => {
    render(<PendingNote m={m} />);
    expect(document.querySelector(".bv-pending-note")?.textContent).toContain(text);
    expect(document.querySelector(".bv-pending-note")).toHaveAttribute("data-failed");
  });

  it("offers Retry and Delete through the outbox", async () => {
    render(<PendingNote m={aMessage({ id: "p1", pending: "failed" })} />);
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(outboxCalls).toEqual(["retry p1", "discard p1"]);
  });

  it("says nothing for 1,500 ms while sending, then Sending…; offline at once the waiting text", () => {
    vi.useFakeTimers();
    render(<PendingNote m={aMessage({ pending: "sending" })} />);
    expect(document.querySelector(".bv-pending-note")).toBeNull();
    act(() => vi.advanceTimersByTime(SENDING_NOTE_MS - 1));
    expect(document.querySelector(".bv-pending-note")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByText("Sending…")).toBeInTheDocument();
    act(() => {
      window.dispatchEvent(new Event("offline"));
    });
    expect(screen.getByText(WAITING_TEXT)).toBeInTheDocument();
  });
});
