import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LOOKUP_PAUSE_MS, useStoreLookup } from "./useStoreLookup";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("useStoreLookup", () => {
  it("asks once for the trimmed text 150 ms after the last change, and takes only the current answer", async () => {
    const answers: Array<(items: string[]) => void> = [];
    const find = vi.fn((_q: string) => new Promise<{ items: string[] }>((resolve) => answers.push((items) => resolve({ items }))));
    const take = vi.fn();
    const { rerender } = renderHook(({ text }) => useStoreLookup(text, find, take), { initialProps: { text: " a" } });
    await act(async () => vi.advanceTimersByTime(LOOKUP_PAUSE_MS - 1));
    rerender({ text: " an " });
    await act(async () => vi.advanceTimersByTime(LOOKUP_PAUSE_MS));
    expect(find.mock.calls).toEqual([["an"]]);
    rerender({ text: "ana" });
    await act(async () => vi.advanceTimersByTime(LOOKUP_PAUSE_MS));
    await act(async () => answers[0](["stale"]));
    await act(async () => answers[1](["fresh"]));
    expect(take.mock.calls).toEqual([[["fresh"]]]);
  });

  it("asks nothing for blank text and ignores a failure", async () => {
    const find = vi.fn(async (_q: string) => {
      throw new Error("down");
    });
    const take = vi.fn();
    const { rerender } = renderHook(({ text }) => useStoreLookup(text, find, take), { initialProps: { text: "  " } });
    await act(async () => vi.advanceTimersByTime(LOOKUP_PAUSE_MS));
    expect(find).not.toHaveBeenCalled();
    rerender({ text: "x" });
    await act(async () => vi.advanceTimersByTime(LOOKUP_PAUSE_MS));
    expect(find).toHaveBeenCalledTimes(1);
    expect(take).not.toHaveBeenCalled();
  });
});
