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

export function isWindowsUserAgent(agent: string = userAgent()): boolean {
  return !isMacUserAgent(agent) && /windows/i.test(agent);
}

/**
 * Where a notification that was sent shows up, in the words of the user's
 * desktop: the Mac's and Windows' Notification Center, and elsewhere the
 * desktop's own notification list.
 */
export function notificationPlace(agent: string = userAgent()): string {
  if (isMacUserAgent(agent) || isWindowsUserAgent(agent)) return "Look at the top right of your screen, or in Notification Center.";
  return "Look for it on your screen, or in your desktop's notification list.";
}

/**
 * Why Velmo cannot notify: on a Mac and on Windows a build that cannot; on
 * the other desktops the host answers so when the desktop has no
 * notification service (nothing runs one, or would start one).
 */
export function notificationsUnavailable(agent: string = userAgent()): string {
  if (isMacUserAgent(agent) || isWindowsUserAgent(agent)) return "Not available in this build of Velmo (only the installed app can notify).";
  return "Not available: this desktop has no notification service running.";
}

/**
 * The settings app that holds the notification switch: "System Settings" on a
 * Mac, "Windows Settings" on Windows, and "System Settings" on the desktops
 * of Linux too.
 */
export function settingsName(agent: string = userAgent()): string {
  return isWindowsUserAgent(agent) ? "Windows Settings" : "System Settings";
}

/** The key that holds a shortcut together: ⌘ on a Mac, Ctrl elsewhere. */
export function modKey(name: string = platform()): string {
  return name.includes("Mac") ? "⌘" : "Ctrl";
}

export function altKey(name: string = platform()): string {
  return name.includes("Mac") ? "⌥" : "Alt";
}
