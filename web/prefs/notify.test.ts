// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);

import { fakeBridge } from "../core/testing/fakeBridge";
import { notify, onNotificationLink } from "./notify";
import { openPageNotifications } from "./pageNotifications";
import {
  FakeNotification,
  installMediaFakes,
  mediaLog,
  LINUX_AGENT,
  MAC_AGENT,
  playedSounds,
  pretendPlatform,
  WINDOWS_AGENT,
} from "./testAudio";

const LINK = "velmo://message/ws-harbour/m-1";

let undo: () => void;
beforeEach(() => {
  fakeBridge.reset();
  localStorage.clear();
  undo = installMediaFakes();
});
afterEach(() => {
  undo();
  vi.restoreAllMocks();
});

function hostSays(status: unknown, afterAsking: unknown = status) {
  let asked = false;
  fakeBridge.on("native_notification_permission", () => {
    asked = true;
    return true;
  });
  fakeBridge.on("notification_status", () => (asked ? afterAsking : status));
}

const shown = () => FakeNotification.shown.map((n) => [n.title, n.body]);

describe("notify by permission and platform", () => {
  it.each<[string, string, unknown, unknown, { sounds: string[]; shown: string[][]; native: boolean }]>([
    ["blocked", LINUX_AGENT, "denied", "denied", { sounds: ["/sounds/velmo-glass.wav"], shown: [], native: false }],
    ["unsupported", LINUX_AGENT, "unsupported", "unsupported", { sounds: ["/sounds/velmo-glass.wav"], shown: [], native: false }],
    ["still ask after asking", LINUX_AGENT, "notDetermined", "notDetermined", { sounds: ["/sounds/velmo-glass.wav"], shown: [], native: false }],
    ["ask, then allowed", LINUX_AGENT, "notDetermined", "authorized", { sounds: ["/sounds/velmo-glass.wav"], shown: [["Ben", "Lunch?"]], native: false }],
    ["allowed", LINUX_AGENT, "authorized", "authorized", { sounds: ["/sounds/velmo-glass.wav"], shown: [["Ben", "Lunch?"]], native: false }],
    ["allowed on Windows", WINDOWS_AGENT, "authorized", "authorized", { sounds: ["/sounds/velmo-glass.wav"], shown: [["Ben", "Lunch?"]], native: false }],
    ["unknown goes on", LINUX_AGENT, "???", "???", { sounds: ["/sounds/velmo-glass.wav"], shown: [["Ben", "Lunch?"]], native: false }],
    ["allowed on a Mac", MAC_AGENT, "authorized", "authorized", { sounds: [], shown: [], native: true }],
    ["blocked on a Mac", MAC_AGENT, "denied", "denied", { sounds: ["/sounds/velmo-glass.wav"], shown: [], native: false }],
  ])("%s", async (_, agent, status, afterAsking, want) => {
    pretendPlatform(agent, "");
    hostSays(status, afterAsking);
    fakeBridge.answer("native_notification_send", null);
    await notify("Ben", "Lunch?", "glass", LINK);
    expect(playedSounds()).toEqual(want.sounds);
    expect(shown()).toEqual(want.shown);
    expect(fakeBridge.callsOf("native_notification_send")).toHaveLength(want.native ? 1 : 0);
    expect(fakeBridge.callsOf("native_notification_permission")).toHaveLength(status === "notDetermined" ? 1 : 0);
  });

  it("sends the Mac's native notification with the sound's file name, and falls back to the sound", async () => {
    pretendPlatform(MAC_AGENT, "MacIntel");
    hostSays("authorized");
    fakeBridge.fail("native_notification_send", "native notifications are macOS-only; use the plugin");
    await notify("Ben", "Lunch?", "marimba", LINK);
    await notify("Eli", "Hi", "none");
    expect(fakeBridge.callsOf("native_notification_send").map((c) => c.args)).toEqual([
      { title: "Ben", body: "Lunch?", sound: false, soundName: "velmo-marimba.wav", link: LINK },
      { title: "Eli", body: "Hi", sound: false, soundName: null, link: null },
    ]);
    expect(playedSounds()).toEqual(["/sounds/velmo-marimba.wav"]);
  });

  it("plays the sound before the notification shows, and plays nothing for silence", async () => {
    pretendPlatform(LINUX_AGENT, "Linux x86_64");
    hostSays("authorized");
    await notify("Ben", "Lunch?", "pop");
    await notify("Eli", "Quiet", "none");
    expect(mediaLog).toEqual(["sound /sounds/velmo-pop.wav", "notification Ben", "notification Eli"]);
  });

  it("never fails", async () => {
    pretendPlatform(LINUX_AGENT, "");
    fakeBridge.fail("notification_status", "down");
    vi.stubGlobal(
      "Notification",
      class {
        constructor() {
          throw new Error("no notifications here");
        }
      },
    );
    await expect(notify("Ben", "Lunch?", "pop", LINK)).resolves.toBeUndefined();
    expect(playedSounds()).toEqual(["/sounds/velmo-pop.wav"]);
  });
});

describe("a notification on this platform", () => {
  beforeEach(() => {
    pretendPlatform(LINUX_AGENT, "Linux x86_64");
    hostSays("authorized");
  });

  it("opens its message link through the chat's road when clicked, and stays until then", async () => {
    const opened: string[] = [];
    const off = onNotificationLink((link) => opened.push(link));
    const before = openPageNotifications();
    await notify("Ben", "Lunch?", "pop", LINK);
    expect(openPageNotifications()).toBe(before + 1);
    const [n] = FakeNotification.shown;
    n.click();
    expect(opened).toEqual([LINK]);
    expect(n.closed).toBe(true);
    expect(openPageNotifications()).toBe(before);
    off();
  });

  it("opens nothing without a link, after the road is gone, or when the desktop closed it", async () => {
    const opened: string[] = [];
    const off = onNotificationLink((link) => opened.push(link));
    await notify("Ben", "No link", "pop");
    await notify("Ben", "Closed", "pop", LINK);
    await notify("Ben", "Late", "pop", LINK);
    const [plain, closed, late] = FakeNotification.shown;
    plain.click();
    closed.close();
    off();
    late.click();
    expect(opened).toEqual([]);
    // A newer road replaces the older; undoing the older keeps the newer.
    const second: string[] = [];
    const offSecond = onNotificationLink((link) => second.push(link));
    off();
    await notify("Ben", "Now", "pop", LINK);
    FakeNotification.shown[3].click();
    expect(second).toEqual([LINK]);
    offSecond();
  });
});
