import { useEffect, useRef, useState } from "react";
import { LogOut, Users } from "lucide-react";
import { listWorkspaces, UNREACHABLE } from "../../core/api";
import { failureText } from "../../core/failure";
import { LocalCache, READ_AHEAD_KEPT } from "../../core/localCache";
import type { User, Workspace } from "../../core/records";
import { HudScreen } from "../../ui/HudScreen";
import { MascotView } from "../../ui/brand/MascotView";
import { ScreenBar, ScreenTitle } from "./ScreenBar";
import { SignOutButton } from "./SignOutButton";
import { Spinner } from "../lists/Spinner";
import "./shell.css";

export type WorkspacePickerProps = {
  user: User;
  remembered: string | null;
  autoPick?: boolean;
  onPick: (workspace: Workspace) => void;
  onSignOut: () => unknown;
};

type Listing = { state: "loading" } | { state: "ready"; workspaces: Workspace[] } | { state: "failed"; message: string };

/** "01", "02", … */
export function twoDigits(position: number): string {
  return String(position).padStart(2, "0");
}

/** The badge letters: the name's first two characters in capitals. */
export function badgeLetters(name: string): string {
  return Array.from(name).slice(0, 2).join("").toUpperCase();
}

/** The automatic choice: the remembered workspace, else the only one. */
export function automaticChoice(workspaces: Workspace[], remembered: string | null): Workspace | null {
  const known = remembered === null ? undefined : workspaces.find((w) => w.id === remembered);
  if (known) return known;
  return workspaces.length === 1 ? workspaces[0] : null;
}

export function WorkspacePicker({ user, remembered, autoPick = true, onPick, onSignOut }: WorkspacePickerProps) {
  const [listing, setListing] = useState<Listing>({ state: "loading" });
  // The mount's own values decide the automatic choice; later renders do not re-run it.
  const first = useRef({ remembered, autoPick, onPick, userId: user.id });
  first.current.onPick = onPick;

  useEffect(() => {
    let open = true;
    listWorkspaces().then(
      (answer) => {
        if (!open) return;
        const workspaces = Array.isArray(answer) ? answer : [];
        setListing({ state: "ready", workspaces });
        const { autoPick: auto, remembered: id, userId } = first.current;
        // A chosen workspace shows its snapshot and drafts first thing: their reading starts now.
        for (const w of workspaces.slice(0, READ_AHEAD_KEPT)) {
          if (typeof w?.id === "string") new LocalCache(userId, w.id).readAhead();
        }
        const choice = auto ? automaticChoice(workspaces, id) : null;
        if (choice) first.current.onPick(choice);
      },
      (reason: unknown) => {
        if (open) setListing({ state: "failed", message: failureText(reason, UNREACHABLE) });
      },
    );
    return () => {
      open = false;
    };
  }, []);

  const mood = listing.state === "loading" ? "search" : listing.state === "failed" ? "oops" : "hello";

  return (
    <HudScreen className="bv-picker" data-phase={listing.state}>
      <ScreenBar logo="sm">
        <SignOutButton size="sm" onSignOut={onSignOut}>
          <LogOut aria-hidden="true" /> Sign out
        </SignOutButton>
      </ScreenBar>
      <main className="bv-screen-center">
        <MascotView mood={mood} className="bv-screen-mascot" />
        <section className="bv-screen-card" data-hud="panel">
          <p className="hud-eyebrow">
            Signed in as <span className="bv-picker-user">{user.name}</span>
          </p>
          <ScreenTitle lead="Choose your " bold="squad." />
          <p className="hud-lede">Pick a workspace to open its channels and velmos.</p>
          {listing.state === "loading" && (
            <p className="hud-label bv-picker-loading">
              <Spinner /> Loading workspaces
            </p>
          )}
          {listing.state === "failed" && (
            <p role="alert" className="hud-fault">
              {listing.message}
            </p>
          )}
          {listing.state === "ready" && (
            <ul className="bv-ws-list" aria-label="Workspaces">
              {listing.workspaces.map((workspace, index) => {
                const name = typeof workspace.name === "string" ? workspace.name : "";
                return (
                  <li key={workspace.id}>
                    <button
                      type="button"
                      className="bv-ws-row"
                      aria-label={name}
                      onClick={() => onPick(workspace)}
                    >
                      <span className="bv-ws-index">{twoDigits(index + 1)}</span>
                      <span className="bv-ws-badge" aria-hidden="true">
                        {badgeLetters(name)}
                      </span>
                      <span className="bv-ws-name">{name}</span>
                      <span className="bv-ws-role">
                        <Users aria-hidden="true" />
                        {workspace.role}
                      </span>
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
        </section>
      </main>
    </HudScreen>
  );
}
