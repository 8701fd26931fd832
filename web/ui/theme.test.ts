// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  applyPalette,
  bootTheme,
  followThemePreference,
  knownTheme,
  PALETTES,
  readTheme,
  setTheme,
  THEME_STORAGE_KEY,
  useGround,
} from "./theme";
import { fakeMediaQueries, PREFERS_DARK } from "./testing/fakeMedia";

const html = document.documentElement;

function resetDocument() {
  html.className = "";
  html.removeAttribute("data-theme");
  html.removeAttribute("data-palette");
}

beforeEach(() => {
  localStorage.clear();
  resetDocument();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("readTheme", () => {
  it.each([
    ["absent", null, "dark"],
    ["empty", "", "dark"],
    ["unknown id", "neon", "dark"],
    ["wrong case", "Sakura", "dark"],
    ["system is not a palette", "system", "dark"],
    ["light", "light", "light"],
    ["named palette", "ember", "ember"],
  ])("%s → %s", (_, stored, expected) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(readTheme()).toBe(expected);
  });

  it("gives dark when storage throws on read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(readTheme()).toBe("dark");
  });

  it("gives dark when the storage object itself cannot be reached", () => {
    vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(readTheme()).toBe("dark");
  });
});

describe("knownTheme", () => {
  it.each([
    ["midnight", "midnight"],
    ["dark", "dark"],
    ["", "dark"],
    [undefined, "dark"],
    [42, "dark"],
    ["toString", "dark"],
    ["__proto__", "dark"],
  ])("%s → %s", (id, expected) => {
    expect(knownTheme(id)).toBe(expected);
  });
});

describe("applyPalette", () => {
  it.each(PALETTES.map((p) => [p.id, p.ground, p.id === p.ground ? null : p.id] as const))(
    "%s sets data-theme %s and data-palette %s",
    (id, ground, palette) => {
      html.setAttribute("data-palette", "leftover");
      applyPalette(id);
      expect(html.getAttribute("data-theme")).toBe(ground);
      expect(html.getAttribute("data-palette")).toBe(palette);
    },
  );
});

describe("bootTheme", () => {
  it("first start with empty storage: hud-doc, dark, no palette", () => {
    bootTheme();
    expect(html.classList.contains("hud-doc")).toBe(true);
    expect(html.getAttribute("data-theme")).toBe("dark");
    expect(html.hasAttribute("data-palette")).toBe(false);
  });

  it("puts the stored palette on before the first render", () => {
    localStorage.setItem(THEME_STORAGE_KEY, "amethyst");
    bootTheme();
    expect(html.getAttribute("data-theme")).toBe("dark");
    expect(html.getAttribute("data-palette")).toBe("amethyst");
  });
});

describe("setTheme and useGround", () => {
  it("sakura: light ground, palette attribute, stored, subscribers see light", () => {
    const { result } = renderHook(() => useGround());
    expect(result.current[0]).toBe("dark");
    act(() => setTheme("sakura"));
    expect(html.getAttribute("data-theme")).toBe("light");
    expect(html.getAttribute("data-palette")).toBe("sakura");
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("sakura");
    expect(result.current[0]).toBe("light");
  });

  it.each([
    ["light", "light", null, "light"],
    ["nonsense", "dark", null, "dark"],
    ["system", "dark", null, "dark"],
  ])("setTheme(%s) → data-theme %s, data-palette %s, stored %s", (id, ground, palette, stored) => {
    applyPalette("sakura");
    setTheme(id);
    expect(html.getAttribute("data-theme")).toBe(ground);
    expect(html.getAttribute("data-palette")).toBe(palette);
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe(stored);
  });

  it("still applies and notifies when storage throws on write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const { result } = renderHook(() => useGround());
    act(() => setTheme("light"));
    expect(html.getAttribute("data-theme")).toBe("light");
    expect(result.current[0]).toBe("light");
  });

  it("hands out setTheme itself", () => {
    const { result } = renderHook(() => useGround());
    act(() => result.current[1]("aurora"));
    expect(html.getAttribute("data-palette")).toBe("aurora");
    expect(result.current[0]).toBe("dark");
  });
});

describe("followThemePreference", () => {
  it("system follows the operating system until stopped; a palette afterwards sticks", () => {
    const media = fakeMediaQueries({ [PREFERS_DARK]: true });
    try {
      const stop = followThemePreference("system");
      expect(html.getAttribute("data-theme")).toBe("dark");
      media.set(PREFERS_DARK, false);
      expect(html.getAttribute("data-theme")).toBe("light");
      expect(html.hasAttribute("data-palette")).toBe(false);
      expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("light");

      stop();
      followThemePreference("midnight");
      media.set(PREFERS_DARK, false);
      media.set(PREFERS_DARK, true);
      expect(html.getAttribute("data-palette")).toBe("midnight");
    } finally {
      media.restore();
    }
  });

  it("an unknown preference counts as dark", () => {
    applyPalette("light");
    followThemePreference("chartreuse")();
    expect(html.getAttribute("data-theme")).toBe("dark");
  });
});
