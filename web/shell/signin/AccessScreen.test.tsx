import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { aWorkspace } from "../../core/testing/builders";
import { AccessScreen, type AccessReason } from "./AccessScreen";
import { Spinner } from "../lists/Spinner";
import { confirmSignOut, shownMood } from "../testing/screens";

vi.mock("../../ui/brand/MascotView", async () => (await import("../testing/screens")).fakeMascotModule);

afterEach(cleanup);

describe("AccessScreen", () => {
  it.each<[AccessReason, string, string, string, string]>([
    [{ kind: "removed" }, "Access ended", "You left this workspace.", "You are no longer a member here, so its conversations are closed to you.", "bye"],
    [{ kind: "forbidden" }, "No access", "Not open to you.", "Your role in this workspace does not include chat.", "lock"],
    [{ kind: "error", message: "Request failed (502)" }, "Signal lost", "Could not open chat.", "Request failed (502)", "oops"],
  ])("shows %j with its texts and mascot", async (reason, eyebrow, title, lede, mood) => {
    const onSwitch = vi.fn();
    const onSignOut = vi.fn();
    const onRetry = vi.fn();
    render(<AccessScreen reason={reason} workspace={aWorkspace({ name: "Harbour" })} onSwitch={onSwitch} onSignOut={onSignOut} onRetry={onRetry} />);
    expect(screen.getByText("Harbour")).toBeInTheDocument();
    expect(screen.getByText(eyebrow)).toBeInTheDocument();
    expect(screen.getByRole("heading")).toHaveTextContent(title);
    expect(screen.getByText(lede)).toBeInTheDocument();
    expect(shownMood()).toBe(mood);

    const retry = screen.queryByRole("button", { name: "Try again" });
    expect(retry !== null).toBe(reason.kind === "error");
    if (retry) fireEvent.click(retry);
    fireEvent.click(screen.getByRole("button", { name: "Other workspace" }));
    await confirmSignOut();
    expect(onRetry).toHaveBeenCalledTimes(reason.kind === "error" ? 1 : 0);
    expect(onSwitch).toHaveBeenCalledOnce();
    expect(onSignOut).toHaveBeenCalledOnce();
  });
});

describe("Spinner", () => {
  it("is a status labelled Loading", () => {
    render(<Spinner />);
    expect(screen.getByRole("status", { name: "Loading" })).toBeInTheDocument();
  });
});
