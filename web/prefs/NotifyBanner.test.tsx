import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);

import { fakeBridge } from "../core/testing/fakeBridge";
import { toast } from "../ui/toast";
import { NotifyBanner } from "./NotifyBanner";
import { NOTIFY_LATER_KEY } from "./notifyLater";
import { LINUX_AGENT, MAC_AGENT, pretendPlatform } from "./testAudio";

const DAY = 86_400_000;
const NOW = Date.UTC(2025, 4, 10, 12, 0, 0);

let status: unknown;
beforeEach(() => {
  fakeBridge.reset();
  localStorage.clear();
  status = "notDetermined";
  fakeBridge.on("notification_status", () => status);
  vi.spyOn(Date, "now").mockReturnValue(NOW);
  vi.spyOn(toast, "success").mockReturnValue("t");
  vi.spyOn(toast, "error").mockReturnValue("t");
  pretendPlatform(LINUX_AGENT, "Linux x86_64");
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

/** Renders the banner and lets its first permission check answer. */
async function shown() {
  render(<NotifyBanner />);
  await act(async () => {});
  return screen.queryByRole("status");
}

async function focusWindow() {
  await act(async () => {
    window.dispatchEvent(new Event("focus"));
  });
}

describe("NotifyBanner", () => {
  it("asks while the state is ask, and says so", async () => {
    const banner = await shown();
    expect(banner).toHaveClass("bv-notify-banner");
    expect(banner).toHaveTextContent("Velmo needs your permission to notify you about direct messages and mentions.");
    expect(screen.getByRole("button", { name: "Enable notifications" })).toHaveAttribute("data-size", "sm");
    expect(screen.getByRole("button", { name: "Not now" })).toHaveAttribute("data-size", "icon-xs");
  });

  it("points to the settings app while blocked", async () => {
    status = "denied";
    const banner = await shown();
    expect(banner).toHaveTextContent("Notifications are turned off for Velmo, so you won't hear about new messages.");
    fireEvent.click(screen.getByRole("button", { name: "Open System Settings" }));
    await act(async () => {});
    expect(fakeBridge.callsOf("open_notification_settings")).toHaveLength(1);
  });

  it.each([["authorized"], ["provisional"], ["unsupported"], ["odd"]])("stays hidden when the host says %s", async (s) => {
    status = s;
    expect(await shown()).toBeNull();
  });

  it("stays hidden while the state is not known yet", () => {
    fakeBridge.on("notification_status", () => new Promise(() => {}));
    render(<NotifyBanner />);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it.each<[string, unknown, boolean]>([
    ["ask 6 days ago", { state: "ask", at: NOW - 6 * DAY }, false],
    ["ask just under 7 days ago", { state: "ask", at: NOW - 7 * DAY + 1 }, false],
    ["ask 7 days ago", { state: "ask", at: NOW - 7 * DAY }, true],
    ["blocked 1 day ago, now ask", { state: "blocked", at: NOW - DAY }, true],
    ["ask, a day ahead of the clock", { state: "ask", at: NOW + DAY }, true],
    ["unreadable", "{not json", true],
    ["no time", { state: "ask" }, true],
    ["a time that is text", { state: "ask", at: String(NOW) }, true],
    ["another state", { state: "allowed", at: NOW }, true],
  ])("dismissed %s: shown %s", async (_, stored, visible) => {
    localStorage.setItem(NOTIFY_LATER_KEY, typeof stored === "string" ? stored : JSON.stringify(stored));
    expect((await shown()) !== null).toBe(visible);
  });

  it("shows at once when the state changed after a dismissal", async () => {
    localStorage.setItem(NOTIFY_LATER_KEY, JSON.stringify({ state: "ask", at: NOW - DAY }));
    status = "denied";
    expect(await shown()).toHaveTextContent("turned off");
  });

  it("Not now hides it at once and for the next 7 days", async () => {
    await shown();
    fireEvent.click(screen.getByRole("button", { name: "Not now" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(JSON.parse(localStorage.getItem(NOTIFY_LATER_KEY)!)).toEqual({ state: "ask", at: NOW });
    cleanup();
    expect(await shown()).toBeNull();
  });

  it("Not now still hides it in this view when the storage refuses the write", async () => {
    const original = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new Error("quota");
    };
    try {
      await shown();
      fireEvent.click(screen.getByRole("button", { name: "Not now" }));
      expect(screen.queryByRole("status")).toBeNull();
    } finally {
      Storage.prototype.setItem = original;
    }
  });

  it("a dismissal in this view covers only its state", async () => {
    await shown();
    fireEvent.click(screen.getByRole("button", { name: "Not now" }));
    localStorage.clear();
    status = "denied";
    await focusWindow();
    expect(screen.getByRole("status")).toHaveTextContent("turned off");
  });

  it("goes when the user allows notifications elsewhere and comes back", async () => {
    await shown();
    status = "authorized";
    await focusWindow();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it.each<[unknown, string | null, string | null]>([
    ["authorized", "Notifications are on", null],
    ["denied", null, "Notifications are off. You can turn them on in System Settings."],
    ["notDetermined", null, null],
    ["weird", null, null],
  ])("Enable notifications, then %s", async (after, success, error) => {
    fakeBridge.on("native_notification_permission", () => {
      status = after;
      return true;
    });
    await shown();
    fireEvent.click(screen.getByRole("button", { name: "Enable notifications" }));
    await act(async () => {});
    expect(fakeBridge.callsOf("native_notification_permission").map((c) => c.args)).toEqual([{ prompt: true }]);
    expect(vi.mocked(toast.success).mock.calls.map((c) => c[0])).toEqual(success ? [success] : []);
    expect(vi.mocked(toast.error).mock.calls.map((c) => c[0])).toEqual(error ? [error] : []);
  });

  it("names the Mac's settings app on a Mac", async () => {
    pretendPlatform(MAC_AGENT, "MacIntel");
    status = "denied";
    await shown();
    expect(screen.getByRole("button", { name: "Open System Settings" })).toBeInTheDocument();
  });
});
