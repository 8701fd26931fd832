import { BellIcon, CheckCheckIcon, ClockIcon, CompassIcon, DownloadIcon, MessageSquareIcon, PaletteIcon, type LucideIcon } from "lucide-react";
import { useEffect, useState, type ComponentType } from "react";
import { useChat } from "../core/useChat";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../ui/primitives/dialog";
import { PREF_PANES, type PrefPaneKey } from "./preferences";
import { AppearancePane } from "./panes/AppearancePane";
import { AvailabilityPane } from "./panes/AvailabilityPane";
import { MessagesPane } from "./panes/MessagesPane";
import { NavigationPane } from "./panes/NavigationPane";
import { NotificationsPane } from "./panes/NotificationsPane";
import type { PaneProps } from "./panes/paneProps";
import { ReadPane } from "./panes/ReadPane";
import { UpdatesPane } from "./UpdatesPane";
import { usePrefs } from "./usePrefs";
import "./prefsDialog.css";

const ICONS: Record<PrefPaneKey, LucideIcon> = {
  availability: ClockIcon,
  notifications: BellIcon,
  navigation: CompassIcon,
  appearance: PaletteIcon,
  messages: MessageSquareIcon,
  read: CheckCheckIcon,
  updates: DownloadIcon,
};

const PANES: Record<Exclude<PrefPaneKey, "updates">, ComponentType<PaneProps>> = {
  availability: AvailabilityPane,
  notifications: NotificationsPane,
  navigation: NavigationPane,
  appearance: AppearancePane,
  messages: MessagesPane,
  read: ReadPane,
};

export type PreferencesDialogProps = {
  open: boolean;
  onClose: () => void;
  /** The pane to show; without one, the pane shown last. */
  start?: PrefPaneKey;
};

/** Every preference in seven panes; each change saves as it is made. */
export function PreferencesDialog({ open, onClose, start }: PreferencesDialogProps) {
  const { state } = useChat();
  const { p, set } = usePrefs();
  const [pane, setPane] = useState<PrefPaneKey>(start ?? "availability");
  useEffect(() => {
    if (open && start) setPane(start);
  }, [open, start]);

  const label = PREF_PANES.find((x) => x.key === pane)?.label ?? "";
  let body;
  if (pane === "updates") body = <UpdatesPane />;
  else if (p === null) body = <p className="bv-pref-loading">Loading…</p>;
  else {
    const Pane = PANES[pane];
    body = <Pane p={p} set={set} />;
  }

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="bv-prefs">
        <DialogHeader className="bv-prefs-head">
          <DialogTitle>Preferences</DialogTitle>
          <DialogDescription>For you, in {state.workspace.name}. Changes save as you make them.</DialogDescription>
        </DialogHeader>
        <div className="bv-prefs-body">
          <nav className="bv-prefs-tabs" role="tablist" aria-label="Preferences" aria-orientation="vertical">
            {PREF_PANES.map((x, i) => {
              const Icon = ICONS[x.key];
              return (
                <button
                  key={x.key}
                  type="button"
                  role="tab"
                  aria-selected={pane === x.key}
                  data-active={pane === x.key ? "" : undefined}
                  data-pane={x.key}
                  className="bv-prefs-tab"
                  onClick={() => setPane(x.key)}
                >
                  <span className="bv-prefs-tab-n">{String(i + 1).padStart(2, "0")}</span>
                  <Icon aria-hidden="true" />
                  <span>{x.label}</span>
                </button>
              );
            })}
          </nav>
          <section className="bv-prefs-pane" role="tabpanel" aria-label={label} data-pane={pane}>
            <h2 className="bv-prefs-pane-title">{label}</h2>
            {body}
          </section>
        </div>
      </DialogContent>
    </Dialog>
  );
}
