// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./notify", () => ({ notify: vi.fn(async () => {}) }));

import { notify } from "./notify";
import { notifyChat } from "./notifyChat";

const PREFS = { sound: "pop", sounds: { dms: "marimba", mentions: "glass", channels: "default", threads: "none" } };
const LINK = "velmo://message/ws-harbour/m-1";

beforeEach(() => localStorage.clear());
afterEach(() => vi.mocked(notify).mockClear());

describe("notifyChat", () => {
  it.each<[string | null, string]>([
    ["dms", "marimba"],
    ["mentions", "glass"],
    ["channels", "pop"],
    ["groups", "pop"],
    ["threads", "none"],
    [null, "pop"],
  ])("the kind %s sounds %s", async (kind, sound) => {
    await notifyChat({ title: "Ben", text: "Lunch?", kind: kind as never, link: LINK }, PREFS);
    expect(notify).toHaveBeenCalledWith("Ben", "Lunch?", sound, LINK);
  });

  it("takes this computer's sound for the chosen one, and ping without preferences", async () => {
    await notifyChat({ title: "Reminder: Ben", text: "a message", kind: null, link: null });
    localStorage.setItem("velmo.sound", "bells");
    await notifyChat({ title: "Ben reacted", text: "👍 to your message", kind: null, link: LINK }, PREFS);
    expect(vi.mocked(notify).mock.calls).toEqual([
      ["Reminder: Ben", "a message", "ping", null],
      ["Ben reacted", "👍 to your message", "bells", LINK],
    ]);
  });
});
