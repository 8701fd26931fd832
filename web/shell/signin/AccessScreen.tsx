import type { AccessReason } from "../../core/chatSession";
import type { Workspace } from "../../core/records";
import { HudScreen } from "../../ui/HudScreen";
import { MascotView } from "../../ui/brand/MascotView";
import type { Mood } from "../../ui/brand/moods";
import { Button } from "../../ui/primitives/button";
import { ScreenBar, ScreenTitle } from "./ScreenBar";
import { SignOutButton } from "./SignOutButton";
import "./shell.css";

export type { AccessReason };

type AccessCopy = { eyebrow: string; lead: string; bold: string; mood: Mood; lede?: string };

export const ACCESS_COPY: Record<AccessReason["kind"], AccessCopy> = {
  removed: {
    eyebrow: "Access ended",
    lead: "You left this ",
    bold: "workspace.",
    lede: "You are no longer a member here, so its conversations are closed to you.",
    mood: "bye",
  },
  forbidden: {
    eyebrow: "No access",
    lead: "Not open to ",
    bold: "you.",
    lede: "Your role in this workspace does not include chat.",
    mood: "lock",
  },
  error: { eyebrow: "Signal lost", lead: "Could not open ", bold: "chat.", mood: "oops" },
};

export type AccessScreenProps = {
  reason: AccessReason;
  workspace: Workspace;
  onSwitch: () => void;
  onSignOut: () => unknown;
  onRetry: () => void;
};

/** Shown in place of a workspace's chat when it cannot be opened. */
export function AccessScreen({ reason, workspace, onSwitch, onSignOut, onRetry }: AccessScreenProps) {
  const copy = ACCESS_COPY[reason.kind];
  const lede = reason.kind === "error" ? reason.message : copy.lede;
  return (
    <HudScreen className="bv-access" data-kind={reason.kind}>
      <ScreenBar logo="sm">
        <span className="bv-access-workspace">{workspace.name}</span>
      </ScreenBar>
      <main className="bv-screen-center">
        <MascotView mood={copy.mood} className="bv-screen-mascot" />
        <section className="bv-screen-card" data-hud="panel">
          <p className="hud-eyebrow">{copy.eyebrow}</p>
          <ScreenTitle lead={copy.lead} bold={copy.bold} />
          <p className="hud-lede">{lede}</p>
          <div className="bv-screen-actions">
            {reason.kind === "error" && <Button onClick={onRetry}>Try again</Button>}
            <Button variant={reason.kind === "error" ? "outline" : "default"} onClick={onSwitch}>
              Other workspace
            </Button>
            <SignOutButton onSignOut={onSignOut} />
          </div>
        </section>
      </main>
    </HudScreen>
  );
}
