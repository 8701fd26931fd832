// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);

import { fakeBridge as bridge } from "../core/testing/fakeBridge";
// Made once, here: every fresh copy of the module below talks to this fake.
import "../core/bridge";

type Updates = typeof import("./updates");

let u: Updates;

const HOUR = 3_600_000;
const NOW = new Date("2025-06-10T12:00:00Z").getTime();
const INFO = { version: "0.5.0", currentVersion: "0.4.1", notes: "Faster.", date: "2025-06-02 9:00:00.0 +00:00:00" };

// Fresh page-wide state for every test: the module and the fake host anew.
beforeEach(async () => {
  vi.useFakeTimers({ now: NOW });
  vi.resetModules();
  localStorage.clear();
  bridge.reset();
  u = await import("./updates");
});

afterEach(() => {
  vi.useRealTimers();
});

const checks = () => bridge.callsOf("update_check").length;
const settle = () => vi.advanceTimersByTimeAsync(0);

describe("timed checks", () => {
  it.each([
    ["absent", null, true],
    ["not a number", "soon", true],
    ["23 hours ago", String(NOW - 23 * HOUR), false],
    ["24 hours ago", String(NOW - 24 * HOUR), true],
    ["in the future", String(NOW + HOUR), true],
  ])("with the last look %s, the check at 8 s runs: %s", async (_, lastLook, runs) => {
    if (lastLook !== null) localStorage.setItem(u.LAST_LOOK_KEY, lastLook);
    const stop = u.startUpdateChecks();
    await vi.advanceTimersByTimeAsync(7_999);
    expect(checks()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(checks()).toBe(runs ? 1 : 0);
    stop();
  });

  it("checks at 8 s when an update was found before, even after a recent look", async () => {
    localStorage.setItem(u.LAST_LOOK_KEY, String(NOW - HOUR));
    localStorage.setItem(u.FOUND_KEY, "0.5.0");
    bridge.answer("update_check", INFO);
    const stop = u.startUpdateChecks();
    await vi.advanceTimersByTimeAsync(8_000);
    expect(checks()).toBe(1);
    expect(u.updates.get()).toEqual({ kind: "available", update: INFO });
    stop();
  });

  it("a look 23 hours old is checked at the first tick after the day is full", async () => {
    localStorage.setItem(u.LAST_LOOK_KEY, String(NOW - 23 * HOUR));
    const stop = u.startUpdateChecks();
    await vi.advanceTimersByTimeAsync(45 * 60_000);
    expect(checks()).toBe(0);
    await vi.advanceTimersByTimeAsync(15 * 60_000);
    expect(checks()).toBe(1);
    // That check was a look: the next ticks wait another day.
    await vi.advanceTimersByTimeAsync(60 * 60_000);
    expect(checks()).toBe(1);
    stop();
  });

  it("timed checks that fail stay silent and record nothing", async () => {
    bridge.fail("update_check", "Couldn't reach the update server.");
    const stop = u.startUpdateChecks();
    await vi.advanceTimersByTimeAsync(8_000);
    expect(checks()).toBe(1);
    expect(localStorage.getItem(u.LAST_LOOK_KEY)).toBeNull();
    expect(u.updates.get().kind).toBe("idle");
    stop();
  });

  it("the timers run while any caller uses them, and each stop counts once", async () => {
    const first = u.startUpdateChecks();
    const second = u.startUpdateChecks();
    expect(vi.getTimerCount()).toBe(2);
    first();
    first();
    expect(vi.getTimerCount()).toBe(2);
    second();
    expect(vi.getTimerCount()).toBe(0);
    const again = u.startUpdateChecks();
    expect(vi.getTimerCount()).toBe(2);
    again();
  });
});

describe("checkForUpdate", () => {
  it("records the look and the find, and offers the update", async () => {
    bridge.answer("update_check", INFO);
    const seen: string[] = [];
    u.updates.subscribe((s) => seen.push(s.kind));
    expect(await u.checkForUpdate()).toBe("update");
    expect(localStorage.getItem(u.LAST_LOOK_KEY)).toBe(String(NOW));
    expect(localStorage.getItem(u.FOUND_KEY)).toBe("0.5.0");
    expect(seen).toEqual(["available"]);

    bridge.answer("update_check", null);
    expect(await u.checkForUpdate()).toBe("none");
    expect(localStorage.getItem(u.FOUND_KEY)).toBeNull();
    expect(u.updates.get().kind).toBe("idle");
  });

  it("a failed check reaches the caller and records nothing", async () => {
    bridge.fail("update_check", "HTTP 503 Service Unavailable for url (x)");
    await expect(u.checkForUpdate()).rejects.toBe("HTTP 503 Service Unavailable for url (x)");
    expect(localStorage.getItem(u.LAST_LOOK_KEY)).toBeNull();
  });

  it("a check during an install leaves the install's state alone", async () => {
    bridge.answer("update_check", INFO);
    await u.checkForUpdate();
    bridge.on("update_install", () => new Promise(() => {}));
    void u.installUpdate();
    await settle();
    expect(u.updates.get().kind).toBe("installing");
    expect(await u.checkForUpdate()).toBe("update");
    bridge.answer("update_check", null);
    expect(await u.checkForUpdate()).toBe("none");
    expect(u.updates.get().kind).toBe("installing");
  });
});

describe("installUpdate", () => {
  beforeEach(async () => {
    bridge.answer("update_check", INFO);
    await u.checkForUpdate();
  });

  it("follows the progress events while the host installs, then stops listening", async () => {
    let finish!: (reason: unknown) => void;
    bridge.on("update_install", () => new Promise((_, reject) => (finish = reject)));
    const done = u.installUpdate();
    await settle();
    expect(u.updates.get()).toEqual({ kind: "installing", update: INFO, got: 0, total: null });
    bridge.emit("update:progress", { got: 10, total: 100 });
    expect(u.updates.get()).toMatchObject({ got: 10, total: 100 });
    bridge.emit("update:progress", { got: "lots", total: 1 });
    expect(u.updates.get()).toMatchObject({ got: 10, total: 100 });
    // A second install while one runs does nothing.
    await u.installUpdate();
    expect(bridge.callsOf("update_install")).toHaveLength(1);
    finish("The update's signature does not verify. Nothing was installed.");
    await done;
    expect(u.updates.get()).toEqual({
      kind: "failed",
      update: INFO,
      error: "The update's signature does not verify. Nothing was installed.",
    });
    expect(bridge.listenerCount("update:progress")).toBe(0);
  });

  it("a failure that is not a text reads as a general one", async () => {
    bridge.fail("update_install", { code: 1 });
    await u.installUpdate();
    expect(u.updates.get()).toMatchObject({ kind: "failed", error: "The update could not be installed." });
  });

  it("does nothing without a known update", async () => {
    bridge.answer("update_check", null);
    await u.checkForUpdate();
    await u.installUpdate();
    expect(bridge.callsOf("update_install")).toHaveLength(0);
  });

  describe("trying again after a failure", () => {
    beforeEach(async () => {
      bridge.fail("update_install", "The update download broke off. Nothing was installed.");
      await u.installUpdate();
      expect(u.updates.get().kind).toBe("failed");
      bridge.calls = [];
    });

    it("checks first and installs what the check finds", async () => {
      const newer = { ...INFO, version: "0.5.1" };
      bridge.answer("update_check", newer);
      bridge.on("update_install", () => new Promise(() => {}));
      void u.installUpdate();
      await settle();
      expect(bridge.calls.map((c) => c.cmd)).toEqual(["update_check", "update_install"]);
      expect(u.updates.get()).toMatchObject({ kind: "installing", update: newer });
    });

    it("goes back to idle when the check finds nothing", async () => {
      bridge.answer("update_check", null);
      await u.installUpdate();
      expect(bridge.callsOf("update_install")).toHaveLength(0);
      expect(u.updates.get()).toEqual({ kind: "idle" });
    });

    it("stays failed, with the check's text, when the check fails", async () => {
      bridge.fail("update_check", "Couldn't reach the update server.");
      await u.installUpdate();
      expect(u.updates.get()).toMatchObject({ kind: "failed", error: "Couldn't reach the update server." });
      expect(bridge.callsOf("update_install")).toHaveLength(0);
    });
  });
});
