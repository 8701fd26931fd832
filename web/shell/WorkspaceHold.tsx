import type { User, Workspace } from "../core/records";
import { HudScreen } from "../ui/HudScreen";
import { Button } from "../ui/primitives/button";
import { ScreenBar } from "./ScreenBar";
import { SignOutButton } from "./SignOutButton";
import "./shell.css";

export type WorkspaceViewProps = {
  user: User;
  workspace: Workspace;
  onSwitch: () => void;
  onSignOut: () => unknown;
};

/** Holds the place of the workspace's chat: its name and the ways out. */
export function WorkspaceHold({ user, workspace, onSwitch, onSignOut }: WorkspaceViewProps) {
  return (
    <HudScreen className="bv-app bv-hold" data-workspace={workspace.id}>
      <ScreenBar logo="sm">
        <span className="hud-label">{user.name}</span>
        <Button variant="outline" size="sm" onClick={onSwitch}>
          Switch workspace
        </Button>
        <SignOutButton size="sm" onSignOut={onSignOut} />
      </ScreenBar>
      <main className="bv-screen-center">
        <h1 className="hud-title bv-hold-name">{workspace.name}</h1>
      </main>
    </HudScreen>
  );
}
