// Shared pieces of the shell's tests: a still mascot that shows its mood, and
// host answers for the session and the workspace list.
//
//   vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);
//   vi.mock("../ui/brand/MascotView", async () => (await import("./testSupport")).fakeMascotModule);

import type { RecordedCall } from "../core/testing/fakeBridge";
import { fakeBridge } from "../core/testing/fakeBridge";
import { errorReply, okReply } from "../core/testing/builders";
import type { Workspace } from "../core/records";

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

export { deferred } from "../core/testing/deferred";
