import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChatState } from "../../core/chatState";
import { aChannel, aMessage, aPerson } from "../../core/testing/builders";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import { ForwardDialog } from "./ForwardDialog";
import { forwardConversations, forwardPeople } from "./forwardTargets";

const toasts: Array<[string, string, { action?: { label: string; onClick: () => void } } | undefined]> = [];
vi.mock("../../ui/toast", () => ({
  toast: new Proxy({}, { get: (_, kind: string) => (text: string, o?: never) => void toasts.push([kind, text, o]) }),
}));
beforeEach(() => {
  toasts.length = 0;
  vi.stubGlobal("ResizeObserver", class { observe() {} unobserve() {} disconnect() {} });
  Element.prototype.scrollIntoView = () => {};
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const people = [
  aPerson({ userId: "u1", name: "Ana Ito" }),
  aPerson({ userId: "u2", name: "Ben Okafor" }),
  aPerson({ userId: "u3", name: "Chloé Martin" }),
  aPerson({ userId: "u4", name: "Dev Shah" }),
];

describe("forward targets", () => {
  it("keeps out the people a listed DM already reaches", () => {
    const dms = [
      aChannel({ id: "d1", kind: "dm", memberIds: ["u1"] }),
      aChannel({ id: "d2", kind: "dm", memberIds: ["u1", "u2"] }),
      aChannel({ id: "d3", kind: "dm", memberIds: ["u1", "u3", "u4"] }),
    ];
    expect(forwardPeople(people, dms, "u1").map((p) => p.userId)).toEqual(["u4"]);
    expect(forwardPeople(people, [], "u1").map((p) => p.userId)).toEqual(["u1", "u2", "u3", "u4"]);
  });

  it("offers conversations that are not archived and joined, or channels", () => {
    const list = [
      aChannel({ id: "a", isMember: false, kind: "channel" }),
      aChannel({ id: "b", isMember: true, archived: true }),
      aChannel({ id: "c", isMember: false, kind: "dm" }),
      aChannel({ id: "d", isMember: true, kind: "dm" }),
    ];
    expect(forwardConversations(list).map((c) => c.id)).toEqual(["a", "d"]);
  });
});

describe("ForwardDialog", () => {
  const state = (s: ChatState): ChatState => ({
    ...s,
    channels: { c1: aChannel({ id: "c1", name: "general", isMember: true }) },
    people: Object.fromEntries(people.map((p) => [p.userId, p])),
  });

  it("opens the DM of a person first, sends the note with mentions encoded, and offers to view it", async () => {
    const api = fakeApi({
      openDm: async () => aChannel({ id: "d9", kind: "dm", memberIds: ["u1", "u2"], isMember: true }),
      forward: async () => aMessage(),
    });
    const onClose = vi.fn();
    const view = renderInChat(<ForwardDialog message={aMessage({ id: "m1" })} onClose={onClose} />, { api, state });
    expect(screen.getByRole("button", { name: "Forward" })).toBeDisabled();
    fireEvent.click(screen.getByText("Ben Okafor"));
    expect(document.querySelector(".bv-forward-to")).toHaveTextContent("To Ben Okafor");
    fireEvent.change(screen.getByPlaceholderText("Add a message, if you like"), { target: { value: "  for the deck @Ben Okafor " } });
    fireEvent.click(screen.getByRole("button", { name: "Forward" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(api.openDm).toHaveBeenCalledWith(["u2"]);
    expect(api.forward).toHaveBeenCalledWith("m1", "d9", "for the deck <@u2>");
    expect(toasts[0].slice(0, 2)).toEqual(["mail", "Forwarded to Ben Okafor"]);
    // The user stays where the message was until "View" takes them to the DM.
    expect(view.actions.filter((a) => a.type === "open")).toEqual([]);
    expect(view.actions).toContainEqual({ type: "conversations", channels: [expect.objectContaining({ id: "d9" })] });
    toasts[0][2]!.action!.onClick();
    expect(view.actions).toContainEqual({ type: "open", id: "d9" });
  });

  it("keeps the dialog and its note when forwarding to a person fails, aimed at the DM it found", async () => {
    const api = fakeApi({
      openDm: async () => aChannel({ id: "d9", kind: "dm", memberIds: ["u1", "u2"], isMember: true }),
      forward: vi.fn().mockRejectedValueOnce(new Error("Busy.")).mockResolvedValue(aMessage()) as never,
    });
    const onClose = vi.fn();
    const view = renderInChat(<ForwardDialog message={aMessage({ id: "m1" })} onClose={onClose} />, { api, state });
    fireEvent.click(screen.getByText("Ben Okafor"));
    fireEvent.change(screen.getByPlaceholderText("Add a message, if you like"), { target: { value: "for the deck" } });
    fireEvent.click(screen.getByRole("button", { name: "Forward" }));
    await waitFor(() => expect(toasts).toEqual([["error", "Busy.", undefined]]));
    expect(onClose).not.toHaveBeenCalled();
    expect(view.actions.filter((a) => a.type === "open")).toEqual([]);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.getByPlaceholderText("Add a message, if you like")).toHaveValue("for the deck");
    expect(document.querySelector(".bv-forward-to")).toHaveTextContent("To Ben Okafor");
    await waitFor(() => expect(screen.getByRole("button", { name: "Forward" })).toBeEnabled());
    fireEvent.click(screen.getByRole("button", { name: "Forward" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(api.openDm).toHaveBeenCalledTimes(1);
    expect(api.forward).toHaveBeenLastCalledWith("m1", "d9", "for the deck");
    expect(view.actions.filter((a) => a.type === "open")).toEqual([]);
  });

  it("keeps the dialog open on failure", async () => {
    const api = fakeApi({ forward: async () => Promise.reject(new Error("")) });
    const onClose = vi.fn();
    renderInChat(<ForwardDialog message={aMessage({ id: "m1" })} onClose={onClose} />, { api, state });
    fireEvent.click(screen.getByText("general"));
    fireEvent.click(screen.getByRole("button", { name: "Forward" }));
    await waitFor(() => expect(toasts).toEqual([["error", "Could not forward it.", undefined]]));
    expect(api.forward).toHaveBeenCalledWith("m1", "c1", undefined);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });
});
