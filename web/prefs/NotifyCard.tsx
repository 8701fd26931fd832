import { Button } from "../ui/primitives/button";
import { toast } from "../ui/toast";
import { testNotification } from "./notify";
import { openNotificationSettings, type NotifyState } from "./notifyPermission";
import { notificationPlace, notificationsUnavailable, settingsName } from "./platformWords";
import type { SoundName } from "./sounds";
import { useNotifyPermission } from "./useNotifyPermission";
import "./prefs.css";

function hint(state: NotifyState | null, settings: string): string {
  switch (state) {
    case null:
      return "Checking…";
    case "allowed":
      return "On. Velmo can show notifications on this computer.";
    case "ask":
      return "Not set up yet. Velmo hasn't been allowed to show notifications.";
    case "blocked":
      return `Off. Notifications for Velmo are turned off in ${settings}.`;
    case "unsupported":
      return notificationsUnavailable();
    case "unknown":
      return "Couldn't check whether Velmo can show notifications.";
  }
}

/** The "Desktop notifications" row of the Notifications preferences. */
export function NotifyCard({ sound }: { sound: SoundName }) {
  const { state, ask } = useNotifyPermission();
  const settings = settingsName();

  // Says what the desktop answered: where to look, or why nothing shows.
  const test = async () => {
    const outcome = await testNotification("Velmo", "Notifications are on. New messages will show up like this.", sound);
    if (outcome.shown) toast.success(`Sent. ${notificationPlace()}`);
    else toast.error(outcome.why);
  };

  let action = null;
  if (state === "allowed" || state === "unknown") {
    action = (
      <Button size="sm" variant="outline" onClick={() => void test()}>
        Send a test notification
      </Button>
    );
  } else if (state === "ask") {
    action = (
      <Button size="sm" onClick={() => void ask()}>
        Allow notifications
      </Button>
    );
  } else if (state === "blocked") {
    action = (
      <Button size="sm" variant="outline" onClick={() => void openNotificationSettings()}>
        Open {settings}
      </Button>
    );
  }

  return (
    <div className="bv-pref-row" data-notify-state={state ?? undefined}>
      <div className="bv-pref-row-text">
        <span className="bv-pref-row-title">Desktop notifications</span>
        <span className="bv-pref-row-hint">{hint(state, settings)}</span>
      </div>
      {action && <div className="bv-pref-row-action">{action}</div>}
    </div>
  );
}
