import { useSyncExternalStore } from "react";
import { readStored, writeStored } from "./storage";

export type Ground = "dark" | "light";
export type ThemeId = "dark" | "light" | "midnight" | "aurora" | "ember" | "amethyst" | "sakura";

export type Palette = {
  id: ThemeId;
  name: string;
  hint: string;
  ground: Ground;
  /** Ground, raised surface, accent, text: the picker's four-colour swatch. */
  swatch: readonly [string, string, string, string];
};

export const PALETTES: readonly Palette[] = [
  { id: "dark", name: "Ink", hint: "The dark ground, as the landing page", ground: "dark", swatch: ["#17181c", "#262930", "#ffd92e", "#f1f2f4"] },
  { id: "light", name: "Paper", hint: "The light ground", ground: "light", swatch: ["#f2f1ea", "#ffffff", "#735a00", "#17181c"] },
  { id: "midnight", name: "Midnight", hint: "Deep navy, electric cyan", ground: "dark", swatch: ["#0c1222", "#18213a", "#5cc8ff", "#e6ecff"] },
  { id: "aurora", name: "Aurora", hint: "A northern night, mint", ground: "dark", swatch: ["#0b1714", "#162c25", "#6ff0bd", "#e2f6ee"] },
  { id: "ember", name: "Ember", hint: "Warm charcoal, fire orange", ground: "dark", swatch: ["#18110e", "#2a1f1a", "#ff9b42", "#f8ece5"] },
  { id: "amethyst", name: "Amethyst", hint: "Deep violet, lilac", ground: "dark", swatch: ["#130f1d", "#221b38", "#c69cff", "#efe9ff"] },
  { id: "sakura", name: "Sakura", hint: "Blush and rose, light", ground: "light", swatch: ["#fbf2f3", "#ffffff", "#b8235a", "#2b1a20"] },
];

export const THEME_STORAGE_KEY = "braskvelmo.theme";
/** The preference value that follows the operating system; not a palette. */
export const SYSTEM_THEME = "system";

const DEFAULT_THEME: ThemeId = "dark";
const byId = new Map<string, Palette>(PALETTES.map((p) => [p.id, p]));

/** The id when it names a palette, else "dark". */
export function knownTheme(id: unknown): ThemeId {
  return typeof id === "string" && byId.has(id) ? (id as ThemeId) : DEFAULT_THEME;
}

export function paletteOf(id: unknown): Palette {
  return byId.get(knownTheme(id))!;
}

/** The stored palette id; absent, unknown or unreadable gives "dark". */
export function readTheme(): ThemeId {
  return knownTheme(readStored(THEME_STORAGE_KEY));
}

/** Puts a palette on the html element: its ground, and its id when it is not a ground itself. */
export function applyPalette(id: string): void {
  const palette = paletteOf(id);
  const root = document.documentElement;
  root.setAttribute("data-theme", palette.ground);
  if (palette.id === palette.ground) root.removeAttribute("data-palette");
  else root.setAttribute("data-palette", palette.id);
}

/** Runs before the first render so that the first frame already has the user's colours. */
export function bootTheme(): void {
  document.documentElement.classList.add("hud-doc");
  applyPalette(readTheme());
}

const subscribers = new Set<() => void>();

export function setTheme(id: string): void {
  const theme = knownTheme(id);
  // A palette that cannot be stored is still shown; it just won't survive a restart.
  writeStored(THEME_STORAGE_KEY, theme);
  applyPalette(theme);
  for (const notify of [...subscribers]) notify();
}

export function subscribeTheme(onChange: () => void): () => void {
  subscribers.add(onChange);
  return () => {
    subscribers.delete(onChange);
  };
}

/** "light" when the document is on the light ground, "dark" otherwise. */
export function currentGround(): Ground {
  return document.documentElement.getAttribute("data-theme") === "light" ? "light" : "dark";
}

export function useGround(): [Ground, typeof setTheme] {
  const ground = useSyncExternalStore(subscribeTheme, currentGround, (): Ground => "dark");
  return [ground, setTheme];
}

const DARK_QUERY = "(prefers-color-scheme: dark)";

function systemScheme(): MediaQueryList | null {
  try {
    return typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
  } catch {
    return null;
  }
}

/**
 * Applies a theme preference: a palette id (unknown ones count as "dark"), or
 * "system", which follows the operating system's light or dark setting until
 * the returned function is called. Call it before applying the next preference.
 */
export function followThemePreference(preference: string): () => void {
  if (preference !== SYSTEM_THEME) {
    setTheme(knownTheme(preference));
    return () => {};
  }
  const mq = systemScheme();
  const apply = () => setTheme(mq?.matches ? "dark" : "light");
  apply();
  if (!mq) return () => {};
  mq.addEventListener("change", apply);
  return () => mq.removeEventListener("change", apply);
}
