import { HudScreen } from "../../ui/HudScreen";
import { Logo } from "../../ui/Logo";
import { MascotView } from "../../ui/brand/MascotView";
import { Button } from "../../ui/primitives/button";
import { Spinner } from "../lists/Spinner";
import "./shell.css";

export type OfflineScreenProps = {
  offline: boolean;
  retrying: boolean;
  reason: string | null;
  onRetry: () => void;
};

/** The start-up screen while the session check runs, and the offline screen after one failed. */
export function OfflineScreen({ offline, retrying, reason, onRetry }: OfflineScreenProps) {
  const mood = !offline ? "dance" : retrying ? "search" : "offline";
  return (
    <HudScreen className="bv-offline" data-phase={offline ? "offline" : "starting"} data-busy={retrying || undefined}>
      <main className="bv-screen-center bv-offline-body">
        <Logo size="xl" />
        <MascotView mood={mood} className="bv-screen-mascot" />
        {offline ? (
          <>
            <p className="hud-eyebrow">
              <span className="rec">●</span> No signal
            </p>
            <p className="hud-lede">Could not reach Torvane. You are still signed in — check your connection.</p>
            {reason && <p className="bv-offline-reason">{reason}</p>}
            <Button onClick={onRetry} disabled={retrying}>
              {retrying ? (
                <>
                  <Spinner /> Trying…
                </>
              ) : (
                "Try again"
              )}
            </Button>
          </>
        ) : (
          <p className="hud-label bv-offline-loading">
            <Spinner /> Loading Velmo
          </p>
        )}
      </main>
    </HudScreen>
  );
}
