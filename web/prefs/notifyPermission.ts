// Whether Velmo may show notifications, asking for it, and the settings app.

import { invoke } from "../core/bridge";

export type NotifyState = "allowed" | "ask" | "blocked" | "unsupported" | "unknown";

/** The web client's word for the host's notification status. */
export function notifyStateOf(status: unknown): NotifyState {
  switch (status) {
    case "authorized":
    case "provisional":
      return "allowed";
    case "notDetermined":
      return "ask";
    case "denied":
      return "blocked";
    case "unsupported":
      return "unsupported";
    default:
      return "unknown";
  }
}

export async function notificationPermission(): Promise<NotifyState> {
  try {
    return notifyStateOf(await invoke("notification_status"));
  } catch {
    return "unknown";
  }
}

/** Asks the system (a refusal or failure counts as not granted), then reads the state. */
export async function askNotificationPermission(): Promise<NotifyState> {
  try {
    await invoke("native_notification_permission", { prompt: true });
  } catch {
    // The state read next tells what came of it.
  }
  return notificationPermission();
}

export async function openNotificationSettings(): Promise<void> {
  try {
    await invoke("open_notification_settings");
  } catch {
    // Nothing to show when the settings app cannot start.
  }
}
