import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChatState } from "../../core/chatState";
import type { ForwardPayload, Message, PollPayload } from "../../core/records";
import { aChannel, aMessage, aPerson } from "../../core/testing/builders";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import { TooltipProvider } from "../../ui/primitives/overlays";
import { stubResizeObserver } from "../../ui/testing/resizeObserver";
import { ForwardedCard } from "./ForwardedCard";
import { forwardedOf } from "./forwarded";
import { PollCard } from "./PollCard";
import { mayClose, nextSelection, percentOf, votersTitle } from "./pollRules";

const toasts: Array<[string, string]> = [];
vi.mock("../../ui/toast", () => ({
  toast: new Proxy({}, { get: (_, kind: string) => (text: string) => void toasts.push([kind, text]) }),
}));
beforeEach(() => (toasts.length = 0));
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const poll = (over: Partial<PollPayload> = {}): PollPayload => ({
  question: "Lunch?",
  options: [
    { id: "a", text: "Pizza" },
    { id: "b", text: "Sushi" },
  ],
  multiple: false,
  closed: false,
  mine: [],
  total: 0,
  counts: {},
  voters: {},
  ...over,
});
const pollMessage = (p: PollPayload, senderId = "u2") => aMessage({ id: "p1", kind: "poll", payload: p, senderId, body: null });

describe("poll rules", () => {
  it.each([
    [false, [], "a", ["a"]],
    [false, ["a"], "a", []],
    [false, ["a"], "b", ["b"]],
    [true, ["a"], "b", ["a", "b"]],
    [true, ["a", "b"], "a", ["b"]],
    [true, null, "a", ["a"]],
  ])("multiple %s, mine %j, click %s gives %j", (multiple, mine, option, next) => {
    expect(nextSelection({ multiple, mine }, option)).toEqual(next);
  });

  it("rounds shares, says who voted, and lets the author or an admin close an open poll", () => {
    expect([percentOf(1, 3), percentOf(2, 3), percentOf(0, 0)]).toEqual([33, 67, 0]);
    expect(votersTitle(0, [], "u1", () => undefined)).toBe("No votes yet");
    expect(votersTitle(3, ["u1", "u2", "u9"], "u1", (id) => (id === "u2" ? "Ben" : undefined))).toBe("3 — you, Ben, someone");
    expect(mayClose({ closed: false }, "u1", "u1", "member")).toBe(true);
    expect(mayClose({ closed: false }, "u2", "u1", "admin")).toBe(true);
    expect(mayClose({ closed: false }, "u2", "u1", "member")).toBe(false);
    expect(mayClose({ closed: true }, "u1", "u1", "admin")).toBe(false);
  });
});

describe("PollCard", () => {
  const inChannel = (role: "admin" | "member") => (s: ChatState): ChatState => ({
    ...s,
    channels: { c1: aChannel({ id: "c1", myRole: role }) },
    people: { u2: aPerson({ userId: "u2", name: "Ben Okafor" }) },
  });

  it("shows counts and shares, votes one at a time, and takes the answered poll", async () => {
    let answer!: (m: Message) => void;
    const api = fakeApi({ votePoll: () => new Promise<Message>((r) => (answer = r)) });
    const view = renderInChat(
      <TooltipProvider>
        <PollCard m={pollMessage(poll({ total: 3, counts: { a: 1, b: 2 }, voters: { a: ["u2"], b: ["u1", "u3"] }, mine: ["b"] }))} />
      </TooltipProvider>,
      { api, state: inChannel("member") },
    );
    expect(screen.getByRole("radiogroup", { name: "Lunch?" })).toBeInTheDocument();
    // Who voted shows in the frame's hint as the option is reached, never as a native tooltip.
    stubResizeObserver();
    expect(screen.getAllByRole("radio").filter((o) => o.hasAttribute("title"))).toEqual([]);
    act(() => screen.getAllByRole("radio")[0].focus());
    expect(await screen.findByRole("tooltip")).toHaveTextContent("1 — Ben Okafor");
    const [pizza, sushi] = screen.getAllByRole("radio");
    expect(pizza).toHaveTextContent("1 · 33%");
    expect(sushi).toHaveAttribute("aria-checked", "true");
    expect(sushi).toHaveAttribute("data-mine");
    expect(screen.getByText("3 votes · choose one")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Close poll" })).toBeNull();
    fireEvent.click(pizza);
    expect(api.votePoll).toHaveBeenCalledWith("p1", ["a"]);
    expect(pizza).toBeDisabled();
    fireEvent.click(sushi);
    expect(api.votePoll).toHaveBeenCalledTimes(1);
    answer(pollMessage(poll({ total: 3, counts: { a: 2, b: 1 }, mine: ["a"] })));
    await waitFor(() => expect(view.actions.some((a) => a.type === "upsert")).toBe(true));
  });

  it("lets an admin who did not send it close it; a closed poll disables every option", async () => {
    const api = fakeApi({
      closePoll: async () => pollMessage(poll({ closed: true })),
      votePoll: async () => Promise.reject(new Error("")),
    });
    const view = renderInChat(
      <TooltipProvider>
        <PollCard m={pollMessage(poll({ multiple: true }))} />
      </TooltipProvider>,
      { api, state: inChannel("admin") },
    );
    expect(screen.getByRole("group", { name: "Lunch?" })).toBeInTheDocument();
    expect(screen.getAllByRole("checkbox")[0]).toHaveTextContent("0 · 0%");
    fireEvent.click(screen.getAllByRole("checkbox")[0]);
    await waitFor(() => expect(toasts).toEqual([["error", "That vote did not count."]]));
    fireEvent.click(screen.getByRole("button", { name: "Close poll" }));
    await waitFor(() => expect(view.actions).toContainEqual({ type: "upsert", message: pollMessage(poll({ closed: true })) }));
    cleanup();
    renderInChat(
      <TooltipProvider>
        <PollCard m={pollMessage(poll({ multiple: true, closed: true }))} />
      </TooltipProvider>,
      { api, state: inChannel("admin") },
    );
    expect(screen.getByText("Closed")).toBeInTheDocument();
    expect(screen.getAllByRole("checkbox").every((o) => (o as HTMLButtonElement).disabled)).toBe(true);
    expect(screen.queryByRole("button", { name: "Close poll" })).toBeNull();
    expect(document.querySelector(".bv-poll")).toHaveAttribute("data-closed");
  });
});

describe("ForwardedCard", () => {
  const forward = (forwarded: Partial<ForwardPayload["forwarded"]>) =>
    aMessage({
      kind: "forward",
      body: "for the deck",
      payload: {
        forwarded: { senderId: "u2", senderName: "Ben Okafor", channelId: "c1", channelName: "general", createdAt: "2026-03-01T10:00:00.000Z", body: null, kind: "text", file: null, ...forwarded },
      },
    });

  it("shows where the copy came from and what it holds", () => {
    expect(forwardedOf(aMessage())).toBeNull();
    const view = renderInChat(<ForwardedCard m={forward({ file: { name: "chart.png", size: 2048 } })} />, {
      state: (s) => ({ ...s, channels: { c1: aChannel({ id: "c1", name: "general" }) } }),
    });
    expect(screen.getByText("Forwarded")).toBeInTheDocument();
    expect(screen.getByText(/^in #general · /)).toBeInTheDocument();
    expect(screen.getByText(/chart\.png/)).toHaveTextContent("chart.png 2.0 KB");
    fireEvent.click(screen.getByRole("button", { name: "View conversation" }));
    expect(view.actions).toContainEqual({ type: "open", id: "c1" });
  });

  it("reads a call without text as a velmo, and offers no view of an unknown conversation", () => {
    renderInChat(<ForwardedCard m={forward({ kind: "call", channelName: null })} />);
    expect(screen.getByText("A velmo on Google Meet")).toBeInTheDocument();
    expect(screen.queryByText(/^in #/)).toBeNull();
    expect(screen.queryByRole("button", { name: "View conversation" })).toBeNull();
  });
});
