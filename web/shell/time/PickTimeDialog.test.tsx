import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PickTimeDialog } from "./PickTimeDialog";

function open(onPick = vi.fn(), onOpenChange = vi.fn(), clock24 = false) {
  render(
    <PickTimeDialog
      open
      onOpenChange={onOpenChange}
      title="Schedule message"
      description="It is sent at the time you pick — if you can still write here then."
      confirm="Schedule message"
      onPick={onPick}
      clock24={clock24}
    />,
  );
  return { onPick, onOpenChange, confirm: () => screen.getByRole("button", { name: "Schedule message" }) };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("PickTimeDialog", () => {
  it("opens at the next half hour and hands that time over", () => {
    vi.setSystemTime(new Date(2026, 4, 13, 10, 7, 42));
    const t = open();
    expect(screen.getByRole("dialog", { name: "Schedule message" })).toHaveTextContent("It is sent at the time you pick");
    expect(screen.getByRole("button", { name: /^Day / })).toHaveTextContent("Wednesday, May 13");
    expect(screen.getByRole("combobox", { name: "Time" })).toHaveTextContent("10:30 AM");
    fireEvent.click(t.confirm());
    expect(t.onPick).toHaveBeenCalledWith(new Date(2026, 4, 13, 10, 30));
    expect(t.onOpenChange).toHaveBeenCalledWith(false);
  });

  it("labels the half hours by the clock preference", () => {
    vi.setSystemTime(new Date(2026, 4, 13, 13, 40));
    open(vi.fn(), vi.fn(), true);
    expect(screen.getByRole("combobox", { name: "Time" })).toHaveTextContent("14:00");
  });

  it("refuses a time less than a minute ahead", () => {
    vi.setSystemTime(new Date(2026, 4, 13, 10, 29, 30));
    const t = open();
    expect(screen.getByRole("alert")).toHaveTextContent("Pick a time at least a minute from now.");
    expect(t.confirm()).toHaveProperty("disabled", true);
  });

  it("checks the minute again on confirming, as the dialog may have stood open", () => {
    vi.setSystemTime(new Date(2026, 4, 13, 10, 28, 0));
    const t = open();
    expect(t.confirm()).toHaveProperty("disabled", false);
    vi.setSystemTime(new Date(2026, 4, 13, 10, 29, 1));
    act(() => void fireEvent.click(t.confirm()));
    expect(t.onPick).not.toHaveBeenCalled();
    expect(t.onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByRole("alert")).toHaveTextContent("Pick a time at least a minute from now.");
  });

  it("Cancel closes without a time", () => {
    vi.setSystemTime(new Date(2026, 4, 13, 10, 0));
    const t = open();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(t.onOpenChange).toHaveBeenCalledWith(false);
    expect(t.onPick).not.toHaveBeenCalled();
  });

  it("a chosen day closes the calendar, whose past days cannot be chosen", async () => {
    vi.setSystemTime(new Date(2026, 4, 13, 10, 0));
    const t = open();
    fireEvent.click(screen.getByRole("button", { name: /^Day / }));
    const grid = await screen.findByRole("grid");
    const day = (n: number) => [...grid.querySelectorAll("button")].find((b) => b.textContent === String(n) && !b.closest("[data-outside]"))!;
    expect(day(12)).toHaveProperty("disabled", true);
    fireEvent.click(day(15));
    expect(screen.queryByRole("grid")).toBeNull();
    expect(screen.getByRole("button", { name: /^Day / })).toHaveTextContent("Friday, May 15");
    fireEvent.click(t.confirm());
    expect(t.onPick).toHaveBeenCalledWith(new Date(2026, 4, 15, 10, 30));
  });
});
