import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock, type MockInstance } from "vitest";
import type { User } from "../../core/records";
import { fakeBridge } from "../../core/testing/fakeBridge";
import { aUser } from "../../core/testing/builders";
import { applyPalette } from "../../ui/theme";
import { toast } from "../../ui/toast";
import { LAST_EMAIL_KEY } from "./remembered";
import { OOPS_MS, SignInScreen } from "./SignInScreen";
import { shownMood } from "../testing/screens";

vi.mock("../../core/bridge", async () => (await import("../../core/testing/fakeBridge")).fakeBridgeModule);
vi.mock("../../ui/brand/MascotView", async () => (await import("../testing/screens")).fakeMascotModule);

let onSignedIn: Mock<(user: User) => void>;
let success: MockInstance<typeof toast.success>;

beforeEach(() => {
  fakeBridge.reset();
  fakeBridge.answer("auth_browser_start", "http://localhost:4100/desktop-auth?state=s");
  localStorage.clear();
  applyPalette("dark");
  onSignedIn = vi.fn();
  success = vi.spyOn(toast, "success").mockReturnValue("t");
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const field = () => screen.getByLabelText("Email") as HTMLInputElement;

async function submit(address: string) {
  fireEvent.change(field(), { target: { value: address } });
  await click("Continue");
}

async function click(name: string) {
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name }));
  });
}

function finishInBrowser(payload: unknown) {
  return act(async () => {
    fakeBridge.emit("auth:browser", payload);
  });
}

describe("SignInScreen", () => {
  it("starts the field with the last address and shows the form's texts", () => {
    localStorage.setItem(LAST_EMAIL_KEY, "ana@example.com");
    render(<SignInScreen onSignedIn={onSignedIn} />);
    expect(field().value).toBe("ana@example.com");
    expect(field()).toHaveAttribute("id", "signin-email");
    expect(field()).toHaveAttribute("type", "email");
    expect(field()).toHaveAttribute("autocomplete", "username");
    expect(field()).toHaveFocus();
    expect(screen.getByText("Sign in with Torvane")).toBeInTheDocument();
    expect(screen.getByRole("heading")).toHaveTextContent("Squad up.");
    expect(screen.getByText("Secure sign-in")).toBeInTheDocument();
    expect(shownMood()).toBe("hello");
  });

  it.each(["", "ana", "ana@example", " @example.com"])("refuses %j without asking the host", async (typed) => {
    render(<SignInScreen onSignedIn={onSignedIn} />);
    await submit(typed);
    expect(screen.getByRole("alert")).toHaveTextContent("Enter the email address you use for Torvane.");
    expect(fakeBridge.callsOf("auth_browser_start")).toHaveLength(0);
  });

  it("signs in through the browser with the trimmed address", async () => {
    render(<SignInScreen onSignedIn={onSignedIn} />);
    await submit("  ana@example.com ");
    expect(fakeBridge.callsOf("auth_browser_start")[0].args).toEqual({ email: "ana@example.com" });
    expect(screen.getByText("Check your browser")).toBeInTheDocument();
    expect(screen.getByText("ana@example.com")).toBeInTheDocument();
    expect(screen.getByText("Waiting for the browser…")).toBeInTheDocument();
    expect(shownMood()).toBe("mail");

    const ana = aUser({ email: "Ana@Example.com" });
    await finishInBrowser({ user: ana });
    expect(onSignedIn).toHaveBeenCalledWith(ana);
    expect(localStorage.getItem(LAST_EMAIL_KEY)).toBe("Ana@Example.com");
    expect(success).toHaveBeenCalledWith("Signed in as Ana@Example.com", undefined);
  });

  it("keeps the toast up for 10 s and names the typed address when another account signed in", async () => {
    render(<SignInScreen onSignedIn={onSignedIn} />);
    await submit("ana@example.com");
    await finishInBrowser({ user: aUser({ email: "bo@example.com" }) });
    expect(success).toHaveBeenCalledWith("Signed in as bo@example.com", {
      description: "Not ana@example.com: your browser was signed in as this account. Sign out from your avatar to change.",
      duration: 10_000,
    });
    expect(localStorage.getItem(LAST_EMAIL_KEY)).toBe("bo@example.com");
  });

  it.each([
    [{ error: "That sign-in expired. Try again." }, "That sign-in expired. Try again."],
    [{ user: null }, "The browser sign-in did not finish."],
  ])("shows the failure %j under the form", async (payload, text) => {
    render(<SignInScreen onSignedIn={onSignedIn} />);
    await submit("ana@example.com");
    await finishInBrowser(payload);
    expect(screen.getByRole("alert")).toHaveTextContent(text);
    expect(field().value).toBe("ana@example.com");
    expect(onSignedIn).not.toHaveBeenCalled();
  });

  it("goes back to the form silently on \"cancelled\"", async () => {
    render(<SignInScreen onSignedIn={onSignedIn} />);
    await submit("ana@example.com");
    await finishInBrowser({ error: "cancelled" });
    expect(screen.getByRole("button", { name: "Continue" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the host's refusal to start", async () => {
    fakeBridge.fail("auth_browser_start", "Could not start the sign-in listener: address in use");
    render(<SignInScreen onSignedIn={onSignedIn} />);
    await submit("ana@example.com");
    expect(screen.getByRole("alert")).toHaveTextContent("Could not start the sign-in listener: address in use");
    expect(fakeBridge.listenerCount("auth:browser")).toBe(0);
  });

  it("\"Use a different email\" cancels the attempt and ignores its late outcome", async () => {
    render(<SignInScreen onSignedIn={onSignedIn} />);
    await submit("ana@example.com");
    expect(fakeBridge.listenerCount("auth:browser")).toBe(1);
    await click("Use a different email");
    expect(fakeBridge.callsOf("auth_browser_cancel")).toHaveLength(1);
    // The cancelled attempt stops listening at once, not at some later event.
    expect(fakeBridge.listenerCount("auth:browser")).toBe(0);
    expect(screen.getByLabelText("Email")).toBeInTheDocument();
    await finishInBrowser({ user: aUser() });
    await finishInBrowser({ error: "That sign-in expired. Try again." });
    expect(onSignedIn).not.toHaveBeenCalled();
    expect(success).not.toHaveBeenCalled();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("\"Open the browser again\" starts a new attempt for the same address and takes its outcome once", async () => {
    render(<SignInScreen onSignedIn={onSignedIn} />);
    await submit("ana@example.com");
    await click("Open the browser again");
    expect(fakeBridge.callsOf("auth_browser_start").map((c) => c.args)).toEqual([
      { email: "ana@example.com" },
      { email: "ana@example.com" },
    ]);
    expect(fakeBridge.listenerCount("auth:browser")).toBe(1);
    await finishInBrowser({ user: aUser() });
    expect(onSignedIn).toHaveBeenCalledTimes(1);
    expect(success).toHaveBeenCalledTimes(1);
  });

  it("shows the oops mascot for a while after each new error", async () => {
    vi.useFakeTimers();
    render(<SignInScreen onSignedIn={onSignedIn} />);
    fireEvent.change(field(), { target: { value: "nope" } });
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    expect(shownMood()).toBe("oops");
    act(() => void vi.advanceTimersByTime(OOPS_MS - 100));
    fireEvent.click(screen.getByRole("button", { name: "Continue" }));
    act(() => void vi.advanceTimersByTime(OOPS_MS - 100));
    expect(shownMood()).toBe("oops");
    act(() => void vi.advanceTimersByTime(100));
    expect(shownMood()).toBe("hello");
  });

  it("flips the ground from the top bar", async () => {
    render(<SignInScreen onSignedIn={onSignedIn} />);
    await click("Switch to the light theme");
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(screen.getByRole("button", { name: "Switch to the dark theme" })).toBeInTheDocument();
  });
});
