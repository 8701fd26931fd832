// Shared pieces of the shell's tests: a still mascot that shows its mood,
// host answers for the session and the workspace list, and the confirmed
// sign-out.
//
//   vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);
//   vi.mock("../ui/brand/MascotView", async () => (await import("./testing/screens")).fakeMascotModule);

import { act, fireEvent, screen, within } from "@testing-library/react";
import type { RecordedCall } from "../../core/testing/fakeBridge";
import { fakeBridge } from "../../core/testing/fakeBridge";
import { errorReply, okReply } from "../../core/testing/builders";
import type { Workspace } from "../../core/records";

function FakeMascot({ mood = "base", className }: { mood?: string; className?: string }) {
  return <div className={["bv-mascot", className].filter(Boolean).join(" ")} data-mood={mood} aria-hidden="true" />;
}

export const fakeMascotModule = { MascotView: FakeMascot, STILL_POSE_MS: 450 };

/** The mood the first mascot on the page shows. */
export function shownMood(): string | null {
  return document.querySelector(".bv-screen-mascot")?.getAttribute("data-mood") ?? null;
}

/** Answers GET /workspaces from the host with the list, or with a failed status. */
export function serveWorkspaces(answer: Workspace[] | { status: number; message?: string }): void {
  fakeBridge.on("api_request", (call: RecordedCall) => {
    if (call.args?.path !== "/workspaces") return errorReply(404, "Not found");
    return Array.isArray(answer) ? okReply(answer) : errorReply(answer.status, answer.message);
  });
}

export { deferred } from "../../core/testing/deferred";

/** Presses "Sign out" and confirms it in the dialog that asks. */
export async function confirmSignOut(): Promise<void> {
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name: /Sign out/ }));
  });
  const dialog = await screen.findByRole("alertdialog");
  await act(async () => {
    fireEvent.click(within(dialog).getByRole("button", { name: "Sign out" }));
  });
}
