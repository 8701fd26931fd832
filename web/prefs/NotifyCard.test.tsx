import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);

import { fakeBridge } from "../core/testing/fakeBridge";
import { toast } from "../ui/toast";
import { NotifyCard } from "./NotifyCard";
import { FakeNotification, installMediaFakes, LINUX_AGENT, playedSounds, pretendPlatform, WINDOWS_AGENT } from "./testAudio";

let undo: () => void;
beforeEach(() => {
  fakeBridge.reset();
  undo = installMediaFakes();
  vi.spyOn(toast, "success").mockReturnValue("t");
  pretendPlatform(LINUX_AGENT, "Linux x86_64");
});
afterEach(() => {
  cleanup();
  undo();
  vi.restoreAllMocks();
});

async function card(status: unknown) {
  fakeBridge.on("notification_status", () => status);
  const { container } = render(<NotifyCard sound="bells" />);
  await act(async () => {});
  return container.querySelector(".bv-pref-row")!;
}

describe("NotifyCard", () => {
  it("says it is checking until the state is known", () => {
    fakeBridge.on("notification_status", () => new Promise(() => {}));
    const { container } = render(<NotifyCard sound="bells" />);
    expect(container).toHaveTextContent("Desktop notifications");
    expect(container).toHaveTextContent("Checking…");
    expect(container.querySelector(".bv-pref-row")).not.toHaveAttribute("data-notify-state");
    expect(screen.queryByRole("button")).toBeNull();
  });

  it.each<[unknown, string, string, string | null, string | null]>([
    ["authorized", "allowed", "On. Velmo can show notifications on this computer.", "Send a test notification", "outline"],
    ["notDetermined", "ask", "Not set up yet. Velmo hasn't been allowed to show notifications.", "Allow notifications", "default"],
    ["denied", "blocked", "Off. Notifications for Velmo are turned off in System Settings.", "Open System Settings", "outline"],
    ["unsupported", "unsupported", "Not available: this desktop has no notification service running.", null, null],
    ["nonsense", "unknown", "Couldn't check whether Velmo can show notifications.", "Send a test notification", "outline"],
  ])("the host's %s: %s", async (status, state, hint, button, variant) => {
    const row = await card(status);
    expect(row).toHaveAttribute("data-notify-state", state);
    expect(row).toHaveTextContent("Desktop notifications");
    expect(row).toHaveTextContent(hint);
    const buttons = screen.queryAllByRole("button");
    expect(buttons.map((b) => b.textContent)).toEqual(button ? [button] : []);
    if (button) {
      expect(buttons[0]).toHaveAttribute("data-size", "sm");
      expect(buttons[0]).toHaveAttribute("data-variant", variant);
    }
  });

  it("names Windows' settings app on Windows", async () => {
    pretendPlatform(WINDOWS_AGENT, "Win32");
    await card("denied");
    expect(screen.getByRole("button", { name: "Open Windows Settings" })).toBeInTheDocument();
  });

  it("on Windows, without notifications, speaks of the build rather than the desktop", async () => {
    pretendPlatform(WINDOWS_AGENT, "Win32");
    expect(await card("unsupported")).toHaveTextContent("Not available in this build of Velmo (only the installed app can notify).");
  });

  it("sends a test notification through the host with the chosen sound, then says where to look on this desktop", async () => {
    fakeBridge.answer("native_notification_send", null);
    await card("authorized");
    fireEvent.click(screen.getByRole("button", { name: "Send a test notification" }));
    await waitFor(() => expect(toast.success).toHaveBeenCalled());
    expect(playedSounds()).toEqual(["/sounds/velmo-bells.wav"]);
    expect(fakeBridge.callsOf("native_notification_send").map((c) => c.args)).toEqual([
      { title: "Velmo", body: "Notifications are on. New messages will show up like this.", sound: false, soundName: null, link: null },
    ]);
    expect(FakeNotification.shown).toEqual([]);
    expect(toast.success).toHaveBeenCalledWith("Sent. Look for it on your screen, or in your desktop's notification list.");
  });

  it.each(["authorized", "unsupported"])("says what the host answered when the desktop shows nothing (status %s by then)", async (later) => {
    vi.spyOn(toast, "error").mockReturnValue("t");
    fakeBridge.fail("native_notification_send", "No notification was shown: this desktop has no notification service running.");
    let status = "authorized";
    fakeBridge.on("notification_status", () => status);
    render(<NotifyCard sound="bells" />);
    await act(async () => {});
    // The service may go between the row's look and the press: the test asks the desktop itself.
    status = later;
    fireEvent.click(screen.getByRole("button", { name: "Send a test notification" }));
    await waitFor(() => expect(toast.error).toHaveBeenCalled());
    expect(toast.error).toHaveBeenCalledWith("No notification was shown: this desktop has no notification service running.");
    expect(toast.success).not.toHaveBeenCalled();
    expect(playedSounds()).toEqual(["/sounds/velmo-bells.wav"]);
  });

  it("on Windows the web view shows it, and the toast names Notification Center", async () => {
    pretendPlatform(WINDOWS_AGENT, "Win32");
    await card("authorized");
    fireEvent.click(screen.getByRole("button", { name: "Send a test notification" }));
    await waitFor(() => expect(toast.success).toHaveBeenCalled());
    expect(FakeNotification.shown.map((n) => [n.title, n.body])).toEqual([
      ["Velmo", "Notifications are on. New messages will show up like this."],
    ]);
    expect(fakeBridge.callsOf("native_notification_send")).toEqual([]);
    expect(toast.success).toHaveBeenCalledWith("Sent. Look at the top right of your screen, or in Notification Center.");
  });

  it("asks, and shows what came of it", async () => {
    let status = "notDetermined";
    fakeBridge.on("native_notification_permission", () => {
      status = "authorized";
      return true;
    });
    fakeBridge.on("notification_status", () => status);
    const { container } = render(<NotifyCard sound="bells" />);
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "Allow notifications" }));
    await act(async () => {});
    expect(container.querySelector(".bv-pref-row")).toHaveAttribute("data-notify-state", "allowed");
  });

  it("opens the settings app while blocked", async () => {
    await card("denied");
    fireEvent.click(screen.getByRole("button", { name: "Open System Settings" }));
    await act(async () => {});
    expect(fakeBridge.callsOf("open_notification_settings")).toHaveLength(1);
  });
});
