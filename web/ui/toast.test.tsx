import { isValidElement, type ReactElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

const calls: { type: string; message: unknown; data: Record<string, unknown> }[] = [];

vi.mock("sonner", () => {
  const record = (type: string) => (message: unknown, data: Record<string, unknown>) => {
    calls.push({ type, message, data });
    return "t" + calls.length;
  };
  return {
    toast: { success: record("success"), error: record("error"), loading: record("loading"), dismiss: vi.fn() },
    Toaster: () => null,
  };
});

const { toast, TOAST_KINDS } = await import("./toast");
const { MascotView } = await import("./brand/MascotView");

beforeEach(() => {
  calls.length = 0;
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
    expect(id).toBe("t1");
    expect(calls).toHaveLength(1);
    const [call] = calls;
    expect(call.type).toBe(type);
    expect(call.message).toBe("Hello");
    const icon = call.data.icon as ReactElement<{ mood: string; className: string }>;
    expect(isValidElement(icon)).toBe(true);
    expect(icon.type).toBe(MascotView);
    expect(icon.props).toMatchObject({ mood, className: "bv-toast-mascot" });
  });

  it("passes description, action, duration and id through", () => {
    const onClick = vi.fn();
    toast.success("Signed in as a@b.c", {
      description: "Not x@y.z",
      action: { label: "Join", onClick },
      duration: 10_000,
      id: "sign-in",
    });
    expect(calls[0].data).toMatchObject({
      description: "Not x@y.z",
      action: { label: "Join", onClick },
      duration: 10_000,
      id: "sign-in",
    });
  });
});
