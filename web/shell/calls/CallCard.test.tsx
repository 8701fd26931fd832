import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CallPayload } from "../../core/records";
import { aMessage, aPerson } from "../../core/testing/builders";
import { renderInChat } from "../../core/testing/chatView";
import { CallCard } from "./CallCard";

const opened: string[] = [];
vi.mock("../../core/opener", () => ({ openUrl: async (url: string) => void opened.push(url) }));
const toasts: Array<[string, string]> = [];
vi.mock("../../ui/toast", () => ({
  toast: new Proxy({}, { get: (_, kind: string) => (text: string) => void toasts.push([kind, text]) }),
}));

const NOW = Date.parse("2026-01-05T10:00:00Z");
const at = (minutes: number) => new Date(NOW + minutes * 60_000).toISOString();

function call(over: Partial<CallPayload> = {}): CallPayload {
  return {
    title: "Release sync",
    startsAt: at(-5),
    endsAt: at(25),
    minutes: 30,
    scheduled: false,
    meetLink: "https://meet.example.invalid/abc-defg-hij",
    invitedUserIds: ["u1"],
    invitedEmails: [],
    ...over,
  };
}

function show(payload: CallPayload) {
  const m = aMessage({ id: "m1", kind: "call", senderId: "u2", sender: { name: "Ben Ode" }, payload });
  return renderInChat(<CallCard m={m} payload={payload} />, {
    state: (s) => ({ ...s, people: { u1: aPerson(), u2: aPerson({ userId: "u2", name: "Ben Ode" }) } }),
  });
}

let writeText: ReturnType<typeof vi.fn>;
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
  vi.setSystemTime(NOW);
  opened.length = 0;
  toasts.length = 0;
  writeText = vi.fn(async () => {});
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("CallCard", () => {
  it("a call started now is live, names the invited user and joins through the system browser", async () => {
    show(call());
    expect(screen.getByText("Velmo · Google Meet")).toBeTruthy();
    expect(screen.getByText("Live")).toBeTruthy();
    expect(screen.getByText("You're invited")).toBeTruthy();
    expect(screen.getByText(/· 30 min$/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Join with Google Meet" }));
    await act(async () => {});
    expect(opened).toEqual(["https://meet.example.invalid/abc-defg-hij"]);
  });

  it("a booked meeting ahead shows its day and when it starts, and its guests", () => {
    show(call({ scheduled: true, startsAt: at(90), endsAt: at(120), invitedUserIds: [], invitedEmails: ["a@x.io", "b@x.io"] }));
    expect(screen.getByText("Meeting · Google Meet")).toBeTruthy();
    expect(screen.getByText(/^Today, .* · 30 min · starts in 2 h$/)).toBeTruthy();
    expect(screen.getByText("+ 2 guests")).toBeTruthy();
    expect(screen.queryByText("Live")).toBeNull();
  });

  it("an ended call carries data-ended, offers the link, and no longer invites", () => {
    const { container } = show(call({ startsAt: at(-60), endsAt: at(-30) }));
    expect(container.querySelector(".bv-call-card")?.hasAttribute("data-ended")).toBe(true);
    expect(screen.getByText(/ · ended$/)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Open Meet link" })).toBeTruthy();
    expect(screen.queryByText("You're invited")).toBeNull();
  });

  it("turns live when its start comes", async () => {
    show(call({ startsAt: at(0.5), endsAt: at(30) }));
    expect(screen.queryByText("Live")).toBeNull();
    await act(async () => vi.advanceTimersByTime(30_000));
    expect(screen.getByText("Live")).toBeTruthy();
  });

  it.each(["javascript:alert(1)", "file:///etc/passwd", "velmo://message/w/m", "not a link", ""])(
    "offers neither Join nor Copy for the link %j",
    (meetLink) => {
      show(call({ meetLink }));
      expect(screen.queryByRole("button", { name: /Join|Open Meet link|Copy link/ })).toBeNull();
    },
  );

  it("says the link was copied only once the clipboard took it", async () => {
    show(call());
    writeText.mockRejectedValueOnce(new DOMException("denied", "NotAllowedError"));
    fireEvent.click(screen.getByRole("button", { name: "Copy link" }));
    await act(async () => {});
    expect(toasts).toEqual([["error", "Could not copy the link."]]);
    fireEvent.click(screen.getByRole("button", { name: "Copy link" }));
    await act(async () => {});
    expect(toasts.at(-1)).toEqual(["saved", "Meet link copied"]);
    expect(writeText).toHaveBeenLastCalledWith("https://meet.example.invalid/abc-defg-hij");
  });

  it("shows Time unknown for unreadable times and never throws", () => {
    show(call({ startsAt: "soon", endsAt: "later" }));
    expect(screen.getByText("Time unknown")).toBeTruthy();
  });
});
