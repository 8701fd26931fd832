import { isValidElement, type ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls: { type: string; message: unknown; data: Record<string, unknown> }[] = [];

vi.mock("sonner", () => {
  const record = (type: string) => (message: unknown, data: Record<string, unknown>) => {
    calls.push({ type, message, data });
    return (data.id as string | undefined) ?? "t" + calls.length;
  };
  return {
    toast: { success: record("success"), error: record("error"), loading: record("loading"), dismiss: vi.fn() },
    Toaster: () => null,
  };
});

const { toast, TOAST_KINDS, TOAST_MS } = await import("./toast");
const { MascotView } = await import("./brand/MascotView");
const { holdClocks } = await import("./toastClock");
const sonner = (await import("sonner")).toast;

beforeEach(() => {
  calls.length = 0;
  vi.mocked(sonner.dismiss).mockClear();
  vi.useFakeTimers();
});

afterEach(() => {
  toast.dismiss();
  vi.useRealTimers();
});

describe("toast", () => {
  it.each([
    ["success", "success", "win"],
    ["error", "error", "oops"],
    ["mail", "success", "mail"],
    ["saved", "success", "saved"],
    ["heavy", "error", "heavy"],
    ["refused", "error", "lock"],
    ["loading", "loading", "sprint"],
  ] as const)("toast.%s raises a %s toast with the %s mascot", (kind, type, mood) => {
    expect(TOAST_KINDS[kind]).toEqual({ type, mood });
    const id = toast[kind]("Hello");
    expect(id).toBe(`${kind}:Hello`);
    expect(calls).toHaveLength(1);
    const [call] = calls;
    expect(call.type).toBe(type);
    expect(call.message).toBe("Hello");
    const icon = call.data.icon as ReactElement<{ mood: string; className: string }>;
    expect(isValidElement(icon)).toBe(true);
    expect(icon.type).toBe(MascotView);
    expect(icon.props).toMatchObject({ mood, className: "bv-toast-mascot" });
  });

  it("passes description, action and id through, and dismisses the toast when its duration is spent", () => {
    const onClick = vi.fn();
    toast.success("Signed in as a@b.c", {
      description: "Not x@y.z",
      action: { label: "Join", onClick },
      duration: 10_000,
      id: "sign-in",
    });
    expect(calls[0].data).toMatchObject({ description: "Not x@y.z", action: { label: "Join", onClick }, id: "sign-in" });
    vi.advanceTimersByTime(9_999);
    expect(sonner.dismiss).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(sonner.dismiss).toHaveBeenCalledExactlyOnceWith("sign-in");
  });

  it("shows the same words once: raised again, the toast is replaced and its time starts afresh", () => {
    const caughtUp = "Nothing new anywhere — all caught up";
    for (let i = 0; i < 6; i++) {
      toast.success(caughtUp);
      vi.advanceTimersByTime(1_000);
    }
    expect(new Set(calls.map((c) => c.data.id)).size).toBe(1);
    // Six presses a second apart: the last one's full time counts.
    vi.advanceTimersByTime(TOAST_MS - 1_001);
    expect(sonner.dismiss).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(sonner.dismiss).toHaveBeenCalledOnce();
    // Other words, or another kind, are another toast.
    expect(toast.success("Saved for later")).not.toBe(toast.success(caughtUp));
    expect(toast.error(caughtUp)).not.toBe(toast.success(caughtUp));
  });

  it("holds a toast's time while the stack waits for a place, and while it is being read", () => {
    toast.saved("Message copied");
    vi.advanceTimersByTime(1_000);
    holdClocks("waiting", true);
    vi.advanceTimersByTime(60_000);
    holdClocks("pointer", true);
    holdClocks("waiting", false);
    vi.advanceTimersByTime(60_000);
    expect(sonner.dismiss).not.toHaveBeenCalled();
    holdClocks("pointer", false);
    vi.advanceTimersByTime(TOAST_MS - 1_001);
    expect(sonner.dismiss).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(sonner.dismiss).toHaveBeenCalledExactlyOnceWith("saved:Message copied");
  });

  it("a loading toast stays until it is replaced", () => {
    toast.loading("Uploading", { id: "up" });
    vi.advanceTimersByTime(600_000);
    expect(sonner.dismiss).not.toHaveBeenCalled();
    toast.success("Uploaded", { id: "up" });
    vi.advanceTimersByTime(TOAST_MS);
    expect(sonner.dismiss).toHaveBeenCalledExactlyOnceWith("up");
  });
});
