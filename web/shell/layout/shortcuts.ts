// The window's keyboard shortcuts: which chord does what.

export type ShortcutAction = "shortcuts" | "next" | "previous" | "preferences" | "switcher" | "search";

/** The labels of the modifier keys off and on a Mac. */
export function isMacPlatform(platform: string = typeof navigator === "undefined" ? "" : navigator.platform): boolean {
  return platform.includes("Mac");
}

/** "⌘" on a Mac, "Ctrl" elsewhere, as the shortcuts sheet writes it. */
export function modLabel(platform?: string): string {
  return isMacPlatform(platform) ? "⌘" : "Ctrl";
}

type Chord = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

/** The shortcut a key press means; Ctrl and ⌘ count alike on every platform. */
export function shortcutOf(e: Chord): ShortcutAction | null {
  const mod = e.ctrlKey || e.metaKey;
  if (e.altKey && e.shiftKey && !mod) {
    if (e.key === "ArrowDown") return "next";
    if (e.key === "ArrowUp") return "previous";
    return null;
  }
  if (!mod || e.altKey) return null;
  switch (e.key) {
    case "/":
      return "shortcuts";
    case ",":
      return "preferences";
    case "k":
    case "K":
      return "switcher";
    case "f":
    case "F":
      return "search";
    default:
      return null;
  }
}
