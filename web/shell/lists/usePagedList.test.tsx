import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../core/testing/deferred";
import { QUERY_PAUSE_MS, usePagedList, type PagedAnswer, type PagedFetch } from "./usePagedList";

type Call = { query: string; cursor: string | null; answer: ReturnType<typeof deferred<PagedAnswer<string>>> };

function scriptedFetch() {
  const calls: Call[] = [];
  const fetch: PagedFetch<string> = (query, cursor) => {
    const answer = deferred<PagedAnswer<string>>();
    calls.push({ query, cursor, answer });
    return answer.promise;
  };
  return { calls, fetch };
}

const settle = () => act(async () => {});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("usePagedList", () => {
  it("asks at once for an empty query and 200 ms after the last change of a typed one", async () => {
    const { calls, fetch } = scriptedFetch();
    const { rerender } = renderHook(({ q }) => usePagedList(fetch, q), { initialProps: { q: "" } });
    expect(calls.map((c) => [c.query, c.cursor])).toEqual([["", null]]);
    rerender({ q: " an" });
    rerender({ q: " ana " });
    await act(async () => vi.advanceTimersByTime(QUERY_PAUSE_MS - 1));
    expect(calls).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(calls.map((c) => c.query)).toEqual(["", "ana"]);
  });

  it("takes the first page, appends the next, and ends at the last", async () => {
    const { calls, fetch } = scriptedFetch();
    const { result } = renderHook(() => usePagedList(fetch, ""));
    expect(result.current.loading).toBe(true);
    calls[0].answer.resolve({ items: ["a", "b"], nextCursor: "2", total: 3 });
    await settle();
    expect(result.current).toMatchObject({ items: ["a", "b"], hasMore: true, loading: false, total: 3, error: null });
    let ok: boolean | undefined;
    await act(async () => {
      const more = result.current.more();
      calls[1].answer.resolve({ items: ["c"], nextCursor: null });
      ok = await more;
    });
    expect(calls[1].cursor).toBe("2");
    expect(ok).toBe(true);
    expect(result.current).toMatchObject({ items: ["a", "b", "c"], hasMore: false, loading: false });
    await act(async () => void (await result.current.more()));
    expect(calls).toHaveLength(2);
  });

  it("shows the first page's failure as the list's error", async () => {
    const { calls, fetch } = scriptedFetch();
    const { result } = renderHook(() => usePagedList(fetch, ""));
    calls[0].answer.reject("no object");
    await settle();
    expect(result.current).toMatchObject({ error: "Could not load this.", loading: false });
  });

  it("drops the answer of a query that was replaced", async () => {
    const { calls, fetch } = scriptedFetch();
    const { result, rerender } = renderHook(({ q }) => usePagedList(fetch, q), { initialProps: { q: "" } });
    rerender({ q: "b" });
    await act(async () => vi.advanceTimersByTime(QUERY_PAUSE_MS));
    calls[1].answer.resolve({ items: ["ben"], nextCursor: null });
    calls[0].answer.resolve({ items: ["everybody"], nextCursor: "9" });
    await settle();
    expect(result.current.items).toEqual(["ben"]);
    expect(result.current.hasMore).toBe(false);
  });

  it.each(["answers", "fails"])("a next page that a new query replaced changes nothing when it %s", async (outcome) => {
    const { calls, fetch } = scriptedFetch();
    const { result, rerender } = renderHook(({ q }) => usePagedList(fetch, q), { initialProps: { q: "" } });
    calls[0].answer.resolve({ items: ["a"], nextCursor: "old" });
    await settle();
    let more!: Promise<boolean>;
    act(() => {
      more = result.current.more();
    });
    rerender({ q: "z" });
    await act(async () => vi.advanceTimersByTime(QUERY_PAUSE_MS));
    if (outcome === "answers") calls[1].answer.resolve({ items: ["stale"], nextCursor: "stale" });
    else calls[1].answer.reject(new Error("down"));
    await act(async () => void (await more));
    // The new query's load still runs, and no page of the old cursor can be asked for.
    expect(result.current.loading).toBe(true);
    expect(result.current.items).toEqual(["a"]);
    await act(async () => void (await result.current.more()));
    expect(calls).toHaveLength(3);
    calls[2].answer.resolve({ items: ["zoe"], nextCursor: null });
    await settle();
    expect(result.current).toMatchObject({ items: ["zoe"], hasMore: false, loading: false, error: null });
  });

  it("a next page's own failure ends the loading and answers false", async () => {
    const { calls, fetch } = scriptedFetch();
    const { result } = renderHook(() => usePagedList(fetch, ""));
    calls[0].answer.resolve({ items: ["a"], nextCursor: "1" });
    await settle();
    let ok: boolean | undefined;
    await act(async () => {
      const more = result.current.more();
      calls[1].answer.reject(new Error("down"));
      ok = await more;
    });
    expect(ok).toBe(false);
    expect(result.current).toMatchObject({ items: ["a"], hasMore: true, loading: false, error: null });
  });

  it("starts over when an extra dependency changes", async () => {
    const { calls, fetch } = scriptedFetch();
    const { rerender } = renderHook(({ tab }) => usePagedList(fetch, "", [tab]), { initialProps: { tab: 1 } });
    rerender({ tab: 2 });
    expect(calls).toHaveLength(2);
  });
});
