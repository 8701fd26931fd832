// No timer a test file's code started outlives the file's document.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { toast, ToastHost } from "../ui/toast";
import { endDocument } from "./setup";
import { watchTimers } from "./timers";

vi.mock("../ui/brand/MascotView", () => ({ MascotView: () => null }));

/** The timers of the process that are waiting now, as the process itself counts them. */
const waiting = () => (globalThis as unknown as { process: { getActiveResourcesInfo(): string[] } }).process.getActiveResourcesInfo().filter((r) => r === "Timeout").length;

describe("the document's end", () => {
  it("stops the timers a toast leaves behind as it goes, which would fire with no window left", async () => {
    const timers = watchTimers();
    render(<ToastHost />);
    act(() => void toast.saved("Saved to Downloads", { action: { label: "Show", onClick: () => {} } }));
    // Pressed, the toast leaves on a timer of the toaster's; dismissed as the test ends, on another.
    await act(async () => void fireEvent.click(await screen.findByRole("button", { name: "Show" })));
    act(() => void toast.dismiss());
    const left = timers.left();
    expect(left).toBeGreaterThan(0);
    // Counted by the process itself just before and after, with nothing else running between.
    const before = waiting();
    endDocument(timers);
    expect(waiting()).toBeLessThanOrEqual(before - left);
    expect(timers.left()).toBe(0);
  });

  it("keeps account of one-off and repeating timers until they run or stop", () => {
    const timers = watchTimers();
    const once = setTimeout(() => {}, 60_000);
    const again = setInterval(() => {}, 60_000);
    setTimeout(() => {}, 60_000);
    expect(timers.left()).toBe(3);
    clearTimeout(once);
    clearInterval(again);
    expect(timers.left()).toBe(1);
    timers.stopLeft();
    expect(timers.left()).toBe(0);
  });
});
