import { CircleArrowUp, RotateCcw } from "lucide-react";
import { useEffect, useRef } from "react";
import { Spinner } from "../shell/lists/Spinner";
import { Button } from "../ui/primitives/button";
import { Hint } from "../ui/primitives/overlays";
import { readStored, writeStored } from "../ui/storage";
import { toast } from "../ui/toast";
import { releaseLog } from "./releaseLog";
import { installUpdate, startUpdateChecks, type UpdateState } from "./updates";
import { useUpdateState } from "./useUpdateState";
import { appVersion } from "./versions";
import "./updates.css";

export const VERSION_SEEN_KEY = "braskvelmo.version.seen";

// The version whose "ready" toast the page has shown, so that a view shown
// again does not announce it twice.
let announced: string | null = null;

/** " · 42%" while the size is known: rounded, never beyond 100. */
export function percentText(got: number, total: number | null): string {
  if (!total) return "";
  return ` · ${Math.min(100, Math.round((got / total) * 100))}%`;
}

/** After a restart into a new version, says so once, with that release's notes. */
async function greetNewVersion(onWhatsNew: () => void): Promise<void> {
  let version: string;
  try {
    version = await appVersion();
  } catch {
    return;
  }
  const previous = readStored(VERSION_SEEN_KEY);
  if (!writeStored(VERSION_SEEN_KEY, version)) return;
  if (previous === null || previous === version) return;
  let notes: string | undefined;
  try {
    notes = (await releaseLog()).find((r) => r.version === version)?.notes;
  } catch {
    // The toast goes without its description.
  }
  toast.success(`Updated to Velmo ${version}`, {
    description: notes,
    action: { label: "What's new", onClick: onWhatsNew },
    duration: 15_000,
  });
}

// The "ready" toast offers the restart only while the update is available:
// once an install runs or has failed, it goes.
const READY_TOAST = "update-ready";

function announceReady(state: UpdateState): void {
  if (state.kind !== "available") {
    if (announced !== null) toast.dismiss(READY_TOAST);
    return;
  }
  if (state.update.version === announced) return;
  announced = state.update.version;
  toast.success(`Velmo ${state.update.version} is ready`, {
    description: "Restart to update — it takes a few seconds.",
    action: { label: "Restart", onClick: () => void installUpdate() },
    duration: 12_000,
    id: READY_TOAST,
  });
}

// The failure whose toast the page has shown: each failed install is told once.
let toldFailure: UpdateState | null = null;

/** A failed install says why in a toast, wherever it was started from. */
function tellFailure(state: UpdateState): void {
  if (state.kind !== "failed" || state === toldFailure) return;
  toldFailure = state;
  toast.error(state.error);
}

/** The update control of the top bar. */
export function UpdatePill({ onWhatsNew }: { onWhatsNew: () => void }) {
  const state = useUpdateState();
  const whatsNew = useRef(onWhatsNew);
  whatsNew.current = onWhatsNew;

  useEffect(() => startUpdateChecks(), []);
  useEffect(() => {
    void greetNewVersion(() => whatsNew.current());
  }, []);
  useEffect(() => {
    announceReady(state);
    tellFailure(state);
  }, [state]);

  switch (state.kind) {
    case "idle":
      return null;
    case "installing":
      return (
        <div className="bv-update" data-busy="" role="status">
          <Spinner />
          <span>
            Updating to {state.update.version}
            {percentText(state.got, state.total)}
          </span>
        </div>
      );
    case "available": {
      const button = (
        <Button size="xs" className="bv-update-btn" onClick={() => void installUpdate()}>
          <CircleArrowUp aria-hidden="true" />
          Restart to update · {state.update.version}
        </Button>
      );
      return state.update.notes ? <Hint label={state.update.notes}>{button}</Hint> : button;
    }
    case "failed":
      return (
        <Hint label={state.error}>
          <Button size="xs" className="bv-update-btn" data-failed="" onClick={() => void installUpdate()}>
            <RotateCcw aria-hidden="true" />
            Update failed — try again
          </Button>
        </Hint>
      );
  }
}
