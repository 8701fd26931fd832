// Words that name the user's platform: its settings app and its modifier keys.

function userAgent(): string {
  return typeof navigator === "undefined" ? "" : navigator.userAgent;
}

function platform(): string {
  return typeof navigator === "undefined" ? "" : navigator.platform;
}

export function isMacUserAgent(agent: string = userAgent()): boolean {
  return /mac/i.test(agent);
}

/**
 * The settings app that holds the notification switch: "System Settings" on a
 * Mac, "Windows Settings" on Windows, and "System Settings" on the desktops
 * of Linux too.
 */
export function settingsName(agent: string = userAgent()): string {
  if (isMacUserAgent(agent)) return "System Settings";
  return /windows/i.test(agent) ? "Windows Settings" : "System Settings";
}

/** The key that holds a shortcut together: ⌘ on a Mac, Ctrl elsewhere. */
export function modKey(name: string = platform()): string {
  return name.includes("Mac") ? "⌘" : "Ctrl";
}

export function altKey(name: string = platform()): string {
  return name.includes("Mac") ? "⌥" : "Alt";
}
