import { RefreshCw, RotateCcw } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { appEnvironment } from "../core/host";
import { Spinner } from "../shell/lists/Spinner";
import { Badge, Card } from "../ui/primitives/basic";
import { Button } from "../ui/primitives/button";
import { toast } from "../ui/toast";
import { notePoints, releaseDay, releaseLog, type Release } from "./releaseLog";
import { checkForUpdate, installUpdate, UPDATES_NOT_SET_UP, type UpdateState } from "./updates";
import { useUpdateState } from "./useUpdateState";
import { appVersion, isNewerVersion } from "./versions";
import "./updates.css";

const LOG_UNREADABLE = "The release log could not be read.";

type Log = { releases: Release[] } | { error: string } | null;

function hintFor(channel: string | null, state: UpdateState): string {
  if (channel === "local") return "A local build runs from the source and does not update itself.";
  if (state.kind === "available") return `Version ${state.update.version} is ready to install.`;
  if (state.kind === "failed") return `Version ${state.update.version} could not be installed.`;
  return `On the ${channel ?? "…"} channel. New versions arrive by themselves; you choose when to restart.`;
}

function ReleaseEntry({ release, installed }: { release: Release; installed: string | null }) {
  const current = installed !== null && release.version === installed;
  const newer = installed !== null && isNewerVersion(release.version, installed);
  return (
    <li className="bv-changelog-entry" data-current={current ? "" : undefined}>
      <div className="bv-changelog-head">
        <b className="bv-changelog-version">{release.version}</b>
        {current && <Badge>Installed</Badge>}
        {newer && <Badge data-new="">New</Badge>}
        <span className="bv-changelog-day">{releaseDay(release.date)}</span>
      </div>
      <ul className="bv-changelog-notes">
        {notePoints(release.notes).map((point, i) => (
          <li key={i}>{point}</li>
        ))}
      </ul>
    </li>
  );
}

function ReleaseList({ log, installed }: { log: Log; installed: string | null }) {
  if (log === null)
    return (
      <p className="bv-update-loading">
        <Spinner /> Loading the release log
      </p>
    );
  if ("error" in log)
    return (
      <p className="hud-fault" role="alert">
        {log.error}
      </p>
    );
  if (log.releases.length === 0) return <p className="bv-update-empty">No releases on this channel yet.</p>;
  return (
    <ol className="bv-changelog">
      {log.releases.map((release, i) => (
        <ReleaseEntry key={`${release.version}-${i}`} release={release} installed={installed} />
      ))}
    </ol>
  );
}

/** The Updates pane of Preferences: the installed version, its channel, checking, and what is new. */
export function UpdatesPane() {
  const state = useUpdateState();
  const [installed, setInstalled] = useState<string | null>(null);
  const [channel, setChannel] = useState<string | null>(null);
  const [log, setLog] = useState<Log>(null);
  const [checking, setChecking] = useState(false);

  const readLog = useCallback(async (keepOnFailure: boolean) => {
    try {
      setLog({ releases: await releaseLog() });
    } catch (reason) {
      if (!keepOnFailure) setLog({ error: typeof reason === "string" && reason !== "" ? reason : LOG_UNREADABLE });
    }
  }, []);

  useEffect(() => {
    appVersion().then(setInstalled, () => {});
    appEnvironment().then(
      (env) => setChannel(env.name),
      () => {},
    );
    void readLog(false);
  }, [readLog]);

  const check = async () => {
    setChecking(true);
    try {
      if ((await checkForUpdate()) === "none") toast.saved("Velmo is up to date");
      await readLog(true);
    } catch (reason) {
      // A build without updates says so; any other failure is the server's.
      toast.error(reason === UPDATES_NOT_SET_UP ? UPDATES_NOT_SET_UP : "Couldn't reach the update server.");
    } finally {
      setChecking(false);
    }
  };

  let action;
  if (state.kind === "installing") {
    action = (
      <div className="bv-update" data-busy="" role="status">
        <Spinner /> Updating…
      </div>
    );
  } else if (state.kind === "available") {
    action = (
      <Button size="sm" onClick={() => void installUpdate()}>
        Restart to install {state.update.version}
      </Button>
    );
  } else if (state.kind === "failed") {
    // Nothing was installed, so there is nothing to restart into: trying
    // again checks and installs afresh, as the top bar's control does.
    action = (
      <Button size="sm" onClick={() => void installUpdate()}>
        <RotateCcw aria-hidden="true" /> Try again
      </Button>
    );
  } else {
    action = (
      <Button variant="outline" size="sm" disabled={checking || channel === "local"} onClick={() => void check()}>
        {checking ? <Spinner /> : <RefreshCw aria-hidden="true" />} Check for updates
      </Button>
    );
  }

  return (
    <div className="bv-updates">
      <Card className="bv-update-card">
        <div className="bv-update-about">
          <div className="bv-update-version">Velmo {installed ?? "…"}</div>
          <p className="bv-update-hint">{hintFor(channel, state)}</p>
          {state.kind === "failed" && (
            <p className="hud-fault bv-update-failure" role="alert">
              {state.error}
            </p>
          )}
        </div>
        <div className="bv-update-action">{action}</div>
      </Card>
      <div className="bv-pref-head" data-hud="section-head">
        <span className="bv-section-n">01</span>
        <span className="bv-section-title">What's new</span>
        <span className="bv-rule" data-hud="rule" />
      </div>
      <ReleaseList log={log} installed={installed} />
    </div>
  );
}
