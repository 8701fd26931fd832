// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeAudio, installMediaFakes } from "./testAudio";

// Fresh modules for every test: the audio elements live as long as the page.
let sounds: typeof import("./sounds");
let useSound: typeof import("./useSound").useSound;
let undo: () => void;
beforeEach(async () => {
  localStorage.clear();
  undo = installMediaFakes();
  vi.resetModules();
  sounds = await import("./sounds");
  ({ useSound } = await import("./useSound"));
});
afterEach(() => undo());

describe("the sound tables", () => {
  it("lists the 14 sounds and the five kinds in order", () => {
    expect(sounds.SOUNDS.map((s) => s.id)).toEqual([
      "ping", "blip", "chime", "tick", "marimba", "glass", "pluck",
      "bubble", "bells", "knock", "whoosh", "drop", "sparkle", "pop",
    ]);
    expect(sounds.SOUNDS.map((s) => s.label).join(" ")).toBe(
      "Ping Blip Chime Tick Marimba Glass Pluck Bubble Bells Knock Whoosh Drop Sparkle Pop",
    );
    expect(sounds.SOUND_KINDS).toEqual([
      { key: "channels", label: "Channels" },
      { key: "dms", label: "Direct messages" },
      { key: "groups", label: "Group messages" },
      { key: "mentions", label: "Mentions" },
      { key: "threads", label: "Thread replies" },
    ]);
  });
});

describe("chosenSound and soundFor", () => {
  it.each<[string | null, unknown, string]>([
    ["glass", "pop", "glass"],
    ["trumpet", "pop", "pop"],
    [null, "pop", "pop"],
    [null, undefined, "ping"],
    [null, "trumpet", "ping"],
    ["none", "pop", "none"],
    [null, "none", "none"],
    ["GLASS", undefined, "ping"],
  ])("stored %s with the preference %s gives %s", (stored, preference, want) => {
    if (stored !== null) localStorage.setItem("velmo.sound", stored);
    expect(sounds.chosenSound(preference)).toBe(want);
  });

  it.each<[string, Record<string, unknown> | null | undefined, string]>([
    ["mentions", { sound: "pop", sounds: { mentions: "default" } }, "pop"],
    ["mentions", { sound: "pop", sounds: { mentions: "none" } }, "none"],
    ["mentions", { sound: "pop", sounds: { mentions: "glass" } }, "glass"],
    ["mentions", { sound: "pop", sounds: { mentions: "trumpet" } }, "pop"],
    ["dms", { sound: "pop", sounds: { mentions: "glass" } }, "pop"],
    ["dms", { sound: "pop", sounds: null }, "pop"],
    ["dms", { sound: "pop", sounds: "marimba" }, "pop"],
    ["threads", { sound: "pop" }, "pop"],
    ["channels", null, "ping"],
    ["channels", undefined, "ping"],
  ])("%s with %j gives %s", (kind, prefs, want) => {
    expect(sounds.soundFor(kind as never, prefs as never)).toBe(want);
  });

  it("takes the stored sound in place of the server's, but not in place of a kind's own", () => {
    localStorage.setItem("velmo.sound", "glass");
    expect(sounds.soundFor("dms", { sound: "pop", sounds: { dms: "default", mentions: "bells" } })).toBe("glass");
    expect(sounds.soundFor("mentions", { sound: "pop", sounds: { dms: "default", mentions: "bells" } })).toBe("bells");
  });

  it("never reads a kind from the object's prototype", () => {
    const inherited = Object.create({ mentions: "bells" });
    expect(sounds.soundFor("mentions", { sound: "pop", sounds: inherited })).toBe("pop");
  });
});

/** Lets the players load and play. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("playSound", () => {
  it("keeps one preloaded element per sound and rewinds it for every play", async () => {
    sounds.playSound("glass");
    sounds.playSound("glass");
    sounds.playSound("pop");
    await settle();
    expect(FakeAudio.made.map((a) => [a.src, a.dataset.sound])).toEqual([
      ["/sounds/velmo-glass.wav", "velmo-glass.wav"],
      ["/sounds/velmo-pop.wav", "velmo-pop.wav"],
    ]);
    expect(FakeAudio.made[0].preload).toBe("auto");
    expect(FakeAudio.made[0].plays).toBe(2);
    expect(FakeAudio.made[0].currentTime).toBe(0);
    sounds.playSound("glass");
    await settle();
    expect(FakeAudio.made).toHaveLength(2);
    expect(FakeAudio.made[0].plays).toBe(3);
  });

  it("plays nothing for silence or a name that is no sound", async () => {
    for (const name of ["none", "trumpet", "", null, undefined, "__proto__", 3]) sounds.playSound(name);
    await settle();
    expect(FakeAudio.made).toEqual([]);
  });

  it("ignores a refused play", async () => {
    FakeAudio.refuse = true;
    expect(() => sounds.playSound("tick")).not.toThrow();
    await settle();
    expect(FakeAudio.made[0].plays).toBe(1);
  });
});

describe("playableUrl", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("plays straight from the URL on a web page", async () => {
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    await expect(sounds.playableUrl("/sounds/velmo-pop.wav", "https:")).resolves.toBe("/sounds/velmo-pop.wav");
    expect(fetch).not.toHaveBeenCalled();
  });

  it("plays from a blob of the fetched bytes on the program's own scheme", async () => {
    const fetch = vi.fn(async () => new Response(new Uint8Array([82, 73, 70, 70]), { status: 200 }));
    vi.stubGlobal("fetch", fetch);
    const url = await sounds.playableUrl("/sounds/velmo-pop.wav", "app:");
    expect(url).toMatch(/^blob:/);
    expect(fetch).toHaveBeenCalledWith("/sounds/velmo-pop.wav");
  });

  it("falls back to the URL when the bytes cannot be had", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response("", { status: 404 })));
    await expect(sounds.playableUrl("/sounds/velmo-pop.wav", "app:")).resolves.toBe("/sounds/velmo-pop.wav");
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("offline"))));
    await expect(sounds.playableUrl("/sounds/velmo-pop.wav", "app:")).resolves.toBe("/sounds/velmo-pop.wav");
  });
});

describe("setSound and useSound", () => {
  it("stores the choice and refreshes every view of it", () => {
    const view = renderHook(({ pref }) => useSound(pref), { initialProps: { pref: "pop" as unknown } });
    expect(view.result.current).toBe("pop");
    act(() => sounds.setSound("marimba"));
    expect(localStorage.getItem("velmo.sound")).toBe("marimba");
    expect(view.result.current).toBe("marimba");
    act(() => sounds.setSound("none"));
    expect(view.result.current).toBe("none");
  });

  it("still tells the views when the storage refuses the write", () => {
    const view = renderHook(() => useSound("pop"));
    // Another window kept a choice meanwhile: only a view that is told reads it.
    localStorage.setItem("velmo.sound", "glass");
    expect(view.result.current).toBe("pop");
    const original = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new Error("quota");
    };
    try {
      expect(() => act(() => sounds.setSound("bells"))).not.toThrow();
      expect(view.result.current).toBe("glass");
    } finally {
      Storage.prototype.setItem = original;
    }
  });
});
