import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);
const shown = vi.hoisted(() => [] as ShownToast[]);
vi.mock("../ui/toast", async () => (await import("./testSupport")).recordingToastModule(shown));

import type { Preferences } from "../core/records";
import { fakeBridge } from "../core/testing/fakeBridge";
import { fakeApi, renderInChat } from "../core/testing/chatView";
import { PreferencesDialog } from "./PreferencesDialog";
import type { PrefPaneKey } from "./preferences";
import { installMediaFakes, playedSounds } from "./testAudio";
import type { ShownToast } from "./testSupport";

let undo: () => void;
beforeEach(() => {
  fakeBridge.reset();
  fakeBridge.on("notification_status", () => new Promise(() => {}));
  fakeBridge.on("app_version", () => new Promise(() => {}));
  fakeBridge.on("app_environment", () => new Promise(() => {}));
  undo = installMediaFakes();
  localStorage.clear();
  shown.length = 0;
});
afterEach(() => {
  cleanup();
  undo();
});

function record(prefs: Preferences["prefs"] = {}): Preferences {
  return { prefs, pausedUntil: null, focusUntil: null, timezone: "Europe/Lisbon" };
}

/** The dialog over a service that merges each PATCH and answers the whole record. */
function openDialog(start?: PrefPaneKey, prefs: Preferences | null = record()) {
  let held = prefs;
  const api = fakeApi({
    updatePreferences: async (change: Record<string, Record<string, unknown>>) => {
      const next = { ...held!.prefs };
      for (const [section, fields] of Object.entries(change)) next[section] = { ...next[section], ...fields };
      held = { ...held!, prefs: next };
      return held;
    },
  });
  const onClose = vi.fn();
  const view = renderInChat(<PreferencesDialog open onClose={onClose} start={start} />, {
    api,
    state: (s) => ({ ...s, prefs, workspace: { ...s.workspace, name: "Harbour Crew" } }),
  });
  const patches = () => api.updatePreferences.mock.calls.map((c) => c[0]);
  return { ...view, onClose, patches };
}

describe("PreferencesDialog", () => {
  it("shows seven numbered tabs, the active one marked, and the description", () => {
    openDialog();
    const tabs = screen.getAllByRole("tab");
    expect(tabs.map((t) => t.textContent)).toEqual([
      "01Availability",
      "02Notifications",
      "03Navigation",
      "04Appearance",
      "05Messages & media",
      "06Mark as read",
      "07Updates",
    ]);
    expect(tabs[0]).toHaveAttribute("data-active");
    expect(screen.getByText("For you, in Harbour Crew. Changes save as you make them.")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Availability" })).toBeInTheDocument();
    expect(document.querySelector(".bv-pref-head .bv-section-n")).toHaveTextContent("01");
    expect(document.querySelector(".bv-pref-head .bv-section-title")).toHaveTextContent("Working hours");
    expect(document.querySelector(".bv-pref-head .bv-rule")).not.toBeNull();
  });

  it("shows Loading… without preferences, except for Updates", async () => {
    openDialog("navigation", null);
    expect(screen.getByText("Loading…")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("tab", { name: /Updates/ }));
    expect(screen.queryByText("Loading…")).toBeNull();
  });

  it("a start switches at every opening; an opening without one shows the pane last shown", async () => {
    function Host() {
      const [open, setOpen] = useState<PrefPaneKey | null | undefined>("appearance");
      return (
        <>
          <button onClick={() => setOpen(null)}>plain</button>
          <button onClick={() => setOpen("availability")}>schedule</button>
          <PreferencesDialog open={open !== undefined} start={open ?? undefined} onClose={() => setOpen(undefined)} />
        </>
      );
    }
    renderInChat(<Host />, { state: (s) => ({ ...s, prefs: record() }) });
    const active = () => document.querySelector(".bv-prefs-tab[data-active]")?.getAttribute("data-pane");
    expect(active()).toBe("appearance");
    await userEvent.click(screen.getByRole("tab", { name: /Navigation/ }));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await act(async () => {});
    fireEvent.click(screen.getByText("plain"));
    expect(active()).toBe("navigation");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await act(async () => {});
    fireEvent.click(screen.getByText("schedule"));
    expect(active()).toBe("availability");
  });

  // Each control sends one PATCH with only its own field.
  const select = (name: string, value: string) => () => fireEvent.change(screen.getByLabelText(name), { target: { value } });
  const click = (role: "switch" | "checkbox" | "radio", name: string | RegExp) => () =>
    userEvent.click(screen.getByRole(role, { name }));
  it.each<[PrefPaneKey, string, () => unknown, Record<string, Record<string, unknown>>]>([
    ["availability", "working hours", click("switch", "Only notify me during working hours"), { availability: { workingHours: true } }],
    ["availability", "focus status", click("checkbox", /In focus mode/), { availability: { autoFocus: true } }],
    ["availability", "a zone", select("Time zone", "Asia/Tokyo"), { availability: { timezone: "Asia/Tokyo" } }],
    ["notifications", "level", click("radio", "Nothing"), { notifications: { level: "nothing" } }],
    ["notifications", "reactions (on when absent)", click("checkbox", /reacts to my messages/), { notifications: { reactions: false } }],
    ["notifications", "preview (on when absent)", click("switch", "Show message text in notifications"), { notifications: { preview: false } }],
    ["notifications", "invitations", click("switch", "Velmo invitations"), { notifications: { velmoInvites: true } }],
    ["navigation", "sort", select("Sort conversations", "recent"), { navigation: { sort: "recent" } }],
    ["navigation", "DM count as a number", select("Direct messages shown", "25"), { navigation: { dmCount: 25 } }],
    ["navigation", "unreads on top", click("switch", "Show unreads at the top"), { navigation: { unreadsOnTop: true } }],
    ["appearance", "a palette", click("radio", /Sakura/), { appearance: { theme: "sakura" } }],
    ["appearance", "the system", click("radio", /Match the system/), { appearance: { theme: "system" } }],
    ["appearance", "density", select("Message density", "compact"), { appearance: { density: "compact" } }],
    ["appearance", "text size as a number", select("Text size", "110"), { appearance: { fontScale: 110 } }],
    ["appearance", "24-hour clock", click("switch", "24-hour clock"), { appearance: { clock24: true } }],
    ["messages", "names", select("Names", "first"), { messages: { names: "first" } }],
    ["messages", "enter sends (on when absent)", click("switch", "Enter sends"), { messages: { enterSends: false } }],
    ["messages", "inline media (on when absent)", click("switch", "Show images in the conversation"), { messages: { inlineMedia: false } }],
    ["read", "open at newest", click("radio", "Start at the newest message"), { read: { openAt: "newest" } }],
    ["read", "mark on open (on when absent)", click("checkbox", /Mark everything read/), { read: { markOnOpen: false } }],
  ])("%s: %s", async (pane, _, act, body) => {
    const v = openDialog(pane);
    await act();
    await vi.waitFor(() => expect(v.patches()).toEqual([body]));
  });

  it("working hours off: days and times disabled; custom days sorted; times in 12-hour form", async () => {
    const v = openDialog("availability", record({ availability: { workingHours: false }, appearance: { clock24: true } }));
    expect(screen.getByLabelText("Days")).toBeDisabled();
    expect(screen.getByLabelText("Start")).toBeDisabled();
    expect(within(screen.getByLabelText("Start")).getByText("1:30 PM")).toBeInTheDocument();
    v.dispatch({ type: "prefs", prefs: record({ availability: { workingHours: true, days: "custom", customDays: [5] } }) });
    expect(screen.getByLabelText("Days")).toBeEnabled();
    await userEvent.click(screen.getByRole("checkbox", { name: "Mon" }));
    await vi.waitFor(() => expect(v.patches()).toEqual([{ availability: { customDays: [1, 5] } }]));
  });

  it("shows a stored zone the system does not list, and the workspace's zone while following", () => {
    openDialog("availability", record({ availability: { timezone: "Etc/Fake_Alias" } }));
    expect(screen.getByLabelText("Time zone")).toHaveValue("Etc/Fake_Alias");
    cleanup();
    openDialog("availability");
    expect(screen.getByLabelText("Time zone")).toHaveValue("workspace");
    expect(screen.getByText("Following the workspace (Europe/Lisbon).")).toBeInTheDocument();
  });

  it("following the workspace again sends null, never a placeholder", async () => {
    const v = openDialog("availability", record({ availability: { timezone: "Asia/Tokyo" } }));
    fireEvent.change(screen.getByLabelText("Time zone"), { target: { value: "workspace" } });
    await vi.waitFor(() => expect(v.patches()).toEqual([{ availability: { timezone: null } }]));
  });

  it("adds keywords split at commas without repeats, by Add and by Enter, and removes one", async () => {
    const v = openDialog("notifications", record({ notifications: { keywords: ["release"] } }));
    const field = screen.getByPlaceholderText("release, deadline, on-call");
    // Nothing new to add sends nothing: an empty field, blanks and commas, a word already there.
    for (const idle of ["", " , ,", "release"]) {
      if (idle) await userEvent.type(field, idle);
      await userEvent.click(screen.getByRole("button", { name: "Add" }));
      expect(field).toHaveValue("");
    }
    await userEvent.type(field, " deadline, release ,, on-call");
    await userEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(field).toHaveValue("");
    await userEvent.type(field, "pager{Enter}");
    await userEvent.click(await screen.findByRole("button", { name: "Remove deadline" }));
    await vi.waitFor(() =>
      expect(v.patches()).toEqual([
        { notifications: { keywords: ["release", "deadline", "on-call"] } },
        { notifications: { keywords: ["release", "deadline", "on-call", "pager"] } },
        { notifications: { keywords: ["release", "on-call", "pager"] } },
      ]),
    );
  });

  it("a sound is kept locally, saved and played; per-kind rows only with a sounds object", async () => {
    const v = openDialog("notifications");
    expect(screen.queryByLabelText("Channels sound")).toBeNull();
    fireEvent.change(screen.getByLabelText("Notification sound"), { target: { value: "glass" } });
    expect(localStorage.getItem("velmo.sound")).toContain("glass");
    await vi.waitFor(() => expect(v.patches()).toEqual([{ notifications: { sound: "glass" } }]));
    await vi.waitFor(() => expect(playedSounds().join(" ")).toContain("glass"));
    cleanup();
    const w = openDialog("notifications", record({ notifications: { sounds: { dms: "pop" } } }));
    fireEvent.change(screen.getByLabelText("Channels sound"), { target: { value: "bells" } });
    await vi.waitFor(() => expect(w.patches()).toEqual([{ notifications: { sounds: { dms: "pop", channels: "bells" } } }]));
  });

  it("a failed change flips back with the fallback text", async () => {
    const api = fakeApi({
      updatePreferences: async () => {
        throw new Error("");
      },
    });
    renderInChat(<PreferencesDialog open onClose={() => {}} start="messages" />, { api, state: (s) => ({ ...s, prefs: record() }) });
    const enter = screen.getByRole("switch", { name: "Enter sends" });
    await userEvent.click(enter);
    await vi.waitFor(() => expect(shown).toContainEqual(expect.objectContaining({ kind: "error", message: "That did not save." })));
    expect(enter).toBeChecked();
  });

  it("previews the two messages in the chosen clock", () => {
    openDialog("appearance", record({ appearance: { clock24: true } }));
    const preview = screen.getByRole("group", { name: "Preview" });
    expect(preview).toHaveTextContent("13:30");
    expect(preview).toHaveTextContent("13:42");
    expect(preview).toHaveTextContent("The new build is up. Can someone try the sign-in?");
  });
});
