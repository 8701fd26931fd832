import { useState } from "react";
import { BellIcon, BellOffIcon, XIcon } from "lucide-react";
import { Button } from "../ui/primitives/button";
import { toast } from "../ui/toast";
import { openNotificationSettings, type NotifyState } from "./notifyPermission";
import { dismissedLater, rememberLater } from "./notifyLater";
import { settingsName } from "./platformWords";
import { useNotifyPermission } from "./useNotifyPermission";
import "./prefs.css";

/** The line under the chat's top bar that asks for the permission to notify. */
export function NotifyBanner() {
  const { state, ask } = useNotifyPermission();
  // Dismissed in this view, for the state it was dismissed in.
  const [dismissed, setDismissed] = useState<NotifyState | null>(null);

  if (state !== "ask" && state !== "blocked") return null;
  if (dismissed === state || dismissedLater(state)) return null;
  const settings = settingsName();

  const enable = async () => {
    const now = await ask();
    if (now === "allowed") toast.success("Notifications are on");
    else if (now === "blocked") toast.error(`Notifications are off. You can turn them on in ${settings}.`);
  };

  const later = () => {
    rememberLater(state);
    setDismissed(state);
  };

  return (
    <div role="status" className="bv-notify-banner" data-notify-state={state}>
      {state === "ask" ? (
        <BellIcon className="bv-notify-banner-icon" aria-hidden="true" />
      ) : (
        <BellOffIcon className="bv-notify-banner-icon" aria-hidden="true" />
      )}
      <span className="bv-notify-banner-text">
        {state === "ask"
          ? "Velmo needs your permission to notify you about direct messages and mentions."
          : "Notifications are turned off for Velmo, so you won't hear about new messages."}
      </span>
      {state === "ask" ? (
        <Button size="sm" onClick={() => void enable()}>
          Enable notifications
        </Button>
      ) : (
        <Button size="sm" onClick={() => void openNotificationSettings()}>
          Open {settings}
        </Button>
      )}
      <Button variant="ghost" size="icon-xs" aria-label="Not now" title="Not now" onClick={later}>
        <XIcon aria-hidden="true" />
      </Button>
    </div>
  );
}
