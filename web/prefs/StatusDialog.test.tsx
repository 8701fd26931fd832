import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const shown = vi.hoisted(() => [] as ShownToast[]);
vi.mock("../ui/toast", async () => (await import("./testSupport")).recordingToastModule(shown));

import type { CustomStatus, Preferences } from "../core/records";
import { fakeApi, renderInChat } from "../core/testing/chatView";
import { deferred } from "../core/testing/deferred";
import { StatusDialog } from "./StatusDialog";
import { StatusBadge, StatusCorner, StatusLine } from "./StatusViews";
import type { ShownToast } from "./testSupport";

beforeEach(() => {
  shown.length = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function record(status: Record<string, unknown> = {}): Preferences {
  return { prefs: { status }, pausedUntil: null, focusUntil: null };
}

function openDialog(prefs: Preferences | null = record(), updatePreferences?: (...a: never[]) => unknown) {
  const api = fakeApi(updatePreferences ? { updatePreferences } : { updatePreferences: async () => record() });
  const onOpenChange = vi.fn();
  const view = renderInChat(<StatusDialog open onOpenChange={onOpenChange} />, {
    api,
    state: (s) => ({ ...s, prefs, workspace: { ...s.workspace, name: "Harbour Crew" } }),
  });
  return { ...view, onOpenChange };
}

describe("StatusDialog", () => {
  it("offers the presets while empty; a preset takes emoji, text and clear-after, then Save sends them", async () => {
    vi.useFakeTimers({ now: new Date(2026, 2, 4, 10, 0), toFake: ["Date"] });
    const v = openDialog();
    expect(screen.getByText("Beside your name, for everybody in Harbour Crew.")).toBeInTheDocument();
    expect(screen.getByLabelText("Clear after")).toHaveValue("today");
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    expect(screen.queryByRole("button", { name: "Clear status" })).toBeNull();
    fireEvent.click(screen.getByText("In a meeting"));
    expect(screen.getByPlaceholderText("What's your status?")).toHaveValue("In a meeting");
    expect(screen.getByLabelText("Clear after")).toHaveValue("1h");
    expect(screen.queryByText("Commuting")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await act(async () => {});
    expect(v.api.updatePreferences).toHaveBeenCalledWith({
      status: { emoji: ":bv-meeting:", text: "In a meeting", until: new Date(2026, 2, 4, 11, 0).toISOString() },
    });
    expect(shown).toContainEqual(expect.objectContaining({ kind: "success", message: "Status set" }));
    expect(v.onOpenChange).toHaveBeenCalledWith(false);
  });

  it("starts from the stored status; Clear status saves the empty one", async () => {
    const v = openDialog(record({ emoji: ":bv-lunch:", text: "Out for lunch" }));
    expect(screen.getByPlaceholderText("What's your status?")).toHaveValue("Out for lunch");
    await userEvent.click(screen.getByRole("button", { name: "Clear status" }));
    expect(v.api.updatePreferences).toHaveBeenCalledWith({ status: { emoji: null, text: "", until: null } });
    expect(shown).toContainEqual(expect.objectContaining({ kind: "success", message: "Status cleared" }));
  });

  it("caps the text at 100 characters and sends it trimmed", async () => {
    const v = openDialog();
    const field = screen.getByPlaceholderText("What's your status?");
    fireEvent.change(field, { target: { value: "  " + "é".repeat(120) } });
    expect(Array.from((field as HTMLInputElement).value)).toHaveLength(100);
    fireEvent.change(field, { target: { value: "  Heads down  " } });
    fireEvent.change(screen.getByLabelText("Clear after"), { target: { value: "never" } });
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(v.api.updatePreferences).toHaveBeenCalledWith({ status: { emoji: null, text: "Heads down", until: null } });
  });

  it("a failure keeps it open with its choices; both buttons wait while saving", async () => {
    const answer = deferred<Preferences>();
    const v = openDialog(record({ text: "Old" }), () => answer.promise);
    fireEvent.change(screen.getByPlaceholderText("What's your status?"), { target: { value: "New" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Clear status" })).toBeDisabled();
    await act(async () => answer.reject(new Error("")));
    expect(shown).toContainEqual(expect.objectContaining({ kind: "error", message: "Could not set it." }));
    expect(v.onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByPlaceholderText("What's your status?")).toHaveValue("New");
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
  });

  it("shows Loading… and takes nothing without preferences", () => {
    openDialog(null);
    expect(screen.getByText("Loading…")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
  });
});

describe("status views", () => {
  const person = (custom: CustomStatus | null) => ({ custom });

  it("show the emoji, the text and the end; the corner only with an emoji", () => {
    vi.useFakeTimers({ now: new Date(2026, 2, 4, 10, 0) });
    const until = new Date(2026, 2, 4, 17, 0).toISOString();
    render(
      <>
        <StatusBadge person={person({ emoji: null, text: "Reading", until })} />
        <StatusCorner person={person({ emoji: null, text: "Reading", until })} />
        <StatusLine person={person({ emoji: null, text: "Reading", until })} />
      </>,
    );
    const badge = screen.getByRole("img", { name: "Status: Reading" });
    expect(badge).toHaveTextContent("💬");
    expect(badge.getAttribute("title")).toMatch(/^Reading · until 5:00/);
    expect(document.querySelector(".bv-status-corner")).toBeNull();
    expect(document.querySelector(".bv-status-line")).toHaveTextContent(/Readinguntil 5:00/);
  });

  it("a status that ends while shown goes by itself from all three views", () => {
    vi.useFakeTimers({ now: new Date(2026, 2, 4, 10, 0) });
    const custom = { emoji: "🚲", text: "", until: new Date(2026, 2, 4, 10, 0, 10).toISOString() };
    render(
      <>
        <StatusBadge person={person(custom)} />
        <StatusCorner person={person(custom)} />
        <StatusLine person={person(custom)} />
      </>,
    );
    expect(document.querySelectorAll(".bv-status-badge, .bv-status-corner, .bv-status-line")).toHaveLength(3);
    expect(screen.getByLabelText("Status: set")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(10_500));
    expect(document.querySelectorAll(".bv-status-badge, .bv-status-corner, .bv-status-line")).toHaveLength(0);
  });

  it("a status whose end has passed shows nowhere", () => {
    vi.useFakeTimers({ now: new Date(2026, 2, 4, 10, 0) });
    render(<StatusBadge person={person({ emoji: "🚲", text: "Out", until: new Date(2026, 2, 4, 9, 0).toISOString() })} />);
    expect(document.querySelector(".bv-status-badge")).toBeNull();
  });
});
