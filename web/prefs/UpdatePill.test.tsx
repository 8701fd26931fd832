import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeBridge as bridge } from "../core/testing/fakeBridge";
import "../core/bridge";
import { TooltipProvider } from "../ui/primitives/overlays";
import { INFO, onScreen, type ShownToast } from "./testSupport";
import { stubResizeObserver } from "../ui/testing/resizeObserver";

vi.mock("../core/bridge", async () => (await import("../core/testing/fakeBridge")).fakeBridgeModule);
const shown = vi.hoisted(() => [] as ShownToast[]);
vi.mock("../ui/toast", async () => (await import("./testSupport")).recordingToastModule(shown));

type Pill = typeof import("./UpdatePill");
type Updates = typeof import("./updates");
let pill: Pill;
let u: Updates;

beforeEach(async () => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  vi.resetModules();
  localStorage.clear();
  bridge.reset();
  shown.length = 0;
  bridge.answer("plugin:app|version", "0.4.1");
  bridge.answer("update_changelog", []);
  pill = await import("./UpdatePill");
  u = await import("./updates");
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

async function mount(onWhatsNew = vi.fn()) {
  const view = render(
    <TooltipProvider delayDuration={0}>
      <pill.UpdatePill onWhatsNew={onWhatsNew} />
    </TooltipProvider>,
  );
  await settle();
  return view;
}

async function offer(info = INFO) {
  bridge.answer("update_check", info);
  await act(async () => {
    await u.checkForUpdate();
  });
}

describe("UpdatePill", () => {
  it("shows nothing while idle and checks 8 s after it mounts, until it goes", async () => {
    const view = await mount();
    expect(view.container).toBeEmptyDOMElement();
    await act(() => vi.advanceTimersByTimeAsync(8_000));
    expect(bridge.callsOf("update_check")).toHaveLength(1);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("offers a found update with a ready toast, once per version", async () => {
    await mount();
    await offer();
    expect(screen.getByRole("button", { name: "Restart to update · 0.5.0" })).toHaveClass("bv-update-btn");
    const ready = shown.filter((t) => t.message === "Velmo 0.5.0 is ready");
    expect(ready).toHaveLength(1);
    expect(ready[0]).toMatchObject({
      kind: "success",
      options: { description: "Restart to update — it takes a few seconds.", action: { label: "Restart" }, duration: 12_000 },
    });
    await offer();
    await offer({ ...INFO, version: "0.5.1" });
    expect(shown.map((t) => t.message)).toEqual(["Velmo 0.5.0 is ready", "Velmo 0.5.1 is ready"]);

    bridge.on("update_install", () => new Promise(() => {}));
    await act(async () => shown[1].options!.action!.onClick({}));
    expect(bridge.callsOf("update_install")).toHaveLength(1);
  });

  it.each([
    [null, null, "Updating to 0.5.0"],
    [0, 100, "Updating to 0.5.0 · 0%"],
    [1_234, 4_000, "Updating to 0.5.0 · 31%"],
    [5_000_000, 4_000_000, "Updating to 0.5.0 · 100%"],
    [10, 0, "Updating to 0.5.0"],
  ])("while installing, %s of %s bytes reads %j", async (got, total, text) => {
    await mount();
    await offer();
    bridge.on("update_install", () => new Promise(() => {}));
    await act(async () => {
      void u.installUpdate();
      await vi.advanceTimersByTimeAsync(0);
    });
    if (got !== null) act(() => bridge.emit("update:progress", { got, total }));
    const busy = screen.getByRole("status", { name: "" });
    expect(busy).toHaveAttribute("data-busy");
    expect(busy).toHaveTextContent(new RegExp(`^${text.replace(/[·%]/g, (c) => `\\${c}`)}$`));
  });

  it("after a failure offers to try again, with the host's text as its hint, and tries with a new check", async () => {
    stubResizeObserver();
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    await mount();
    await offer();
    bridge.fail("update_install", "The update's signature does not verify. Nothing was installed.");
    await act(async () => u.installUpdate());
    // The reason shows at once, in a toast, and only once however often the
    // pill renders; the "ready" toast, which offered what just failed, is gone.
    expect(onScreen(shown).map((t) => t.message)).toEqual(["The update's signature does not verify. Nothing was installed."]);
    const retry = screen.getByRole("button", { name: "Update failed — try again" });
    await user.hover(retry);
    expect(await screen.findByRole("tooltip")).toHaveTextContent(
      "The update's signature does not verify. Nothing was installed.",
    );
    expect(shown.filter((t) => t.kind === "error")).toHaveLength(1);
    bridge.calls = [];
    bridge.answer("update_check", null);
    await user.click(retry);
    await settle();
    expect(bridge.calls.map((c) => c.cmd)).toEqual(["update_check"]);
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("Updated to", () => {
  it.each([
    ["the first start", null, "0.4.1", false],
    ["the same version again", "0.4.2", "0.4.2", false],
    ["a new version", "0.4.1", "0.4.2", true],
  ])("on %s it greets: %s", async (_, seen, running, greets) => {
    if (seen) localStorage.setItem(pill.VERSION_SEEN_KEY, seen);
    bridge.answer("plugin:app|version", running);
    bridge.answer("update_changelog", [
      { version: "0.4.2", date: "2025-06-02", notes: "Faster previews." },
      { version: "0.4.1", date: "2025-05-12", notes: "Fixes." },
    ]);
    const onWhatsNew = vi.fn();
    await mount(onWhatsNew);
    await vi.waitFor(() => expect(localStorage.getItem(pill.VERSION_SEEN_KEY)).toBe(running));
    // The greeting waits for the release log when there is one to show.
    if (greets) await vi.waitFor(() => expect(shown).not.toHaveLength(0));
    const greeting = shown.filter((t) => String(t.message).startsWith("Updated to"));
    expect(greeting).toHaveLength(greets ? 1 : 0);
    if (!greets) return;
    expect(greeting[0]).toMatchObject({
      kind: "success",
      message: "Updated to Velmo 0.4.2",
      options: { description: "Faster previews.", action: { label: "What's new" }, duration: 15_000 },
    });
    greeting[0].options!.action!.onClick({});
    expect(onWhatsNew).toHaveBeenCalledOnce();
    cleanup();
    await mount();
    expect(shown.filter((t) => String(t.message).startsWith("Updated to"))).toHaveLength(1);
  });

  it("greets without notes when the release log cannot be read", async () => {
    localStorage.setItem(pill.VERSION_SEEN_KEY, "0.4.1");
    bridge.answer("plugin:app|version", "0.5.0");
    bridge.fail("update_changelog", "Couldn't reach the update server.");
    await mount();
    await vi.waitFor(() => expect(shown).not.toHaveLength(0));
    expect(shown).toMatchObject([{ message: "Updated to Velmo 0.5.0", options: { description: undefined } }]);
  });

  it("stays quiet when the version cannot be kept", async () => {
    localStorage.setItem(pill.VERSION_SEEN_KEY, "0.4.1");
    bridge.answer("plugin:app|version", "0.5.0");
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    await mount();
    await vi.waitFor(() => expect(bridge.callsOf("plugin:app|version")).toHaveLength(1));
    await settle();
    setItem.mockRestore();
    expect(shown).toEqual([]);
  });
});
