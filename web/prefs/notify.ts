// Shows one notification with its sound, the way this platform does it.

import { invoke } from "../core/bridge";
import { failureText } from "../core/failure";
import { askNotificationPermission, notificationPermission } from "./notifyPermission";
import { isMacUserAgent, isWindowsUserAgent } from "./platformWords";
import { playSound, soundFile, type SoundName } from "./sounds";

type PageNotifications = typeof import("./pageNotifications");

let shim: Promise<PageNotifications> | null = null;

// The page functions come in a small script of their own, loaded once.
function pageNotifications(): Promise<PageNotifications> {
  if (!shim) {
    const loading = import("./pageNotifications");
    shim = loading;
    loading.catch(() => {
      if (shim === loading) shim = null;
    });
  }
  return shim;
}

type LinkRoad = (link: string) => void;
let linkRoad: LinkRoad | null = null;

/**
 * Where a clicked notification's message link goes: the chat root hands in
 * its road for message links while a workspace is open. Answers the undo.
 */
export function onNotificationLink(road: LinkRoad): () => void {
  linkRoad = road;
  return () => {
    if (linkRoad === road) linkRoad = null;
  };
}

/**
 * Shows one notification and plays its sound; answers when done and never
 * fails. Clicking it brings Velmo forward and opens `link` when one is given.
 */
export async function notify(title: string, body: string, sound: SoundName = "none", link: string | null = null): Promise<void> {
  try {
    let state = await notificationPermission();
    if (state === "ask") state = await askNotificationPermission();
    if (state === "blocked" || state === "ask" || state === "unsupported") {
      await playSound(sound);
      return;
    }
    if (isMacUserAgent()) {
      try {
        await invoke("native_notification_send", {
          title,
          body,
          sound: false,
          soundName: sound === "none" ? null : soundFile(sound),
          link,
        });
      } catch {
        await playSound(sound);
      }
      return;
    }
    await playSound(sound);
    const { showPageNotification } = await pageNotifications();
    showPageNotification({ title, body }, link ? () => linkRoad?.(link) : undefined);
  } catch {
    // Notifications are best effort.
  }
}

/** What came of a test notification: shown, or why not in the host's words. */
export type TestOutcome = { shown: true } | { shown: false; why: string };

const NOT_SHOWN = "The notification could not be shown.";

/**
 * The test of the Notifications preferences: shows one notification like
 * `notify` and answers what the desktop said. Where the host shows
 * notifications itself (a Mac, and the desktops that are neither a Mac nor
 * Windows), its notification command answers whether the desktop's
 * notification service took it; on Windows the web view's notifications say
 * nothing back, so the test counts as shown.
 */
export async function testNotification(title: string, body: string, sound: SoundName): Promise<TestOutcome> {
  if (isWindowsUserAgent()) {
    await notify(title, body, sound);
    return { shown: true };
  }
  let state = await notificationPermission();
  if (state === "ask") state = await askNotificationPermission();
  const mac = isMacUserAgent();
  // Off the Mac, "unsupported" means a desktop without a notification
  // service: the test asks the desktop itself (it may have one by now),
  // which says why not in its own words.
  const refused = state === "blocked" || state === "ask" || (mac && state === "unsupported");
  // On a Mac the notification plays its own sound; elsewhere the page plays it.
  if (!mac || refused) await playSound(sound);
  if (refused) return { shown: false, why: NOT_SHOWN };
  try {
    await invoke("native_notification_send", {
      title,
      body,
      sound: false,
      soundName: mac && sound !== "none" ? soundFile(sound) : null,
      link: null,
    });
    return { shown: true };
  } catch (failure) {
    if (mac) await playSound(sound);
    return { shown: false, why: failureText(failure, NOT_SHOWN) };
  }
}
