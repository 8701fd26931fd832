import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);

import { fakeBridge } from "../core/testing/fakeBridge";
import {
  askNotificationPermission,
  notificationPermission,
  notifyStateOf,
  openNotificationSettings,
} from "./notifyPermission";
import { altKey, modKey, settingsName } from "./platformWords";
import { LINUX_AGENT, MAC_AGENT, WINDOWS_AGENT } from "./testAudio";

beforeEach(() => fakeBridge.reset());

describe("the permission states", () => {
  it.each<[unknown, string]>([
    ["authorized", "allowed"],
    ["provisional", "allowed"],
    ["notDetermined", "ask"],
    ["denied", "blocked"],
    ["unsupported", "unsupported"],
    ["Authorized", "unknown"],
    ["", "unknown"],
    [null, "unknown"],
    [true, "unknown"],
    [{ status: "authorized" }, "unknown"],
  ])("the host's %j is %s", (answer, state) => {
    expect(notifyStateOf(answer)).toBe(state);
  });

  it("reads the host's status, and a failed command as unknown", async () => {
    fakeBridge.answer("notification_status", "authorized");
    await expect(notificationPermission()).resolves.toBe("allowed");
    fakeBridge.fail("notification_status", "Command notification_status not found");
    await expect(notificationPermission()).resolves.toBe("unknown");
  });

  it("asks with the prompt, then reads the state again, a failed prompt included", async () => {
    fakeBridge.answer("notification_status", "denied");
    await expect(askNotificationPermission()).resolves.toBe("blocked");
    fakeBridge.fail("native_notification_permission", "no prompt here");
    await expect(askNotificationPermission()).resolves.toBe("blocked");
    expect(fakeBridge.calls.map((c) => [c.cmd, c.args])).toEqual([
      ["native_notification_permission", { prompt: true }],
      ["notification_status", {}],
      ["native_notification_permission", { prompt: true }],
      ["notification_status", {}],
    ]);
  });

  it("opens the settings app and keeps quiet when it cannot", async () => {
    await openNotificationSettings();
    fakeBridge.fail("open_notification_settings", "No such file or directory");
    await expect(openNotificationSettings()).resolves.toBeUndefined();
    expect(fakeBridge.callsOf("open_notification_settings")).toHaveLength(2);
  });
});

describe("platform words", () => {
  it.each([
    [MAC_AGENT, "System Settings"],
    ["something mac-like", "System Settings"],
    [WINDOWS_AGENT, "Windows Settings"],
    [LINUX_AGENT, "System Settings"],
  ])("%s names %s", (agent, name) => {
    expect(settingsName(agent)).toBe(name);
  });

  it("names the modifier keys by the platform string", () => {
    expect([modKey("MacIntel"), altKey("MacIntel")]).toEqual(["⌘", "⌥"]);
    expect([modKey("Linux x86_64"), altKey("Linux x86_64")]).toEqual(["Ctrl", "Alt"]);
    expect([modKey("Win32"), altKey("Win32")]).toEqual(["Ctrl", "Alt"]);
  });
});
