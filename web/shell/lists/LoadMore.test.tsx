import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../core/testing/deferred";
import { LoadMore } from "./LoadMore";

class FakeObserver {
  static last: FakeObserver | null = null;
  constructor(
    readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit,
  ) {
    FakeObserver.last = this;
  }
  observe() {}
  disconnect() {}
  show(isIntersecting: boolean) {
    this.callback([{ isIntersecting } as IntersectionObserverEntry], this as unknown as IntersectionObserver);
  }
}

const flush = () => act(async () => {});

beforeEach(() => {
  FakeObserver.last = null;
  vi.stubGlobal("IntersectionObserver", FakeObserver);
});
afterEach(() => vi.unstubAllGlobals());

describe("LoadMore", () => {
  it("watches from the nearest scrolling ancestor with a 200px margin and shows its label while loading", () => {
    render(
      <div style={{ overflowY: "auto" }} data-testid="scroller">
        <LoadMore onMore={() => {}} loading label="More people" />
      </div>,
    );
    expect(FakeObserver.last!.options.root).toBe(screen.getByTestId("scroller"));
    expect(FakeObserver.last!.options.rootMargin).toBe("200px");
    expect(screen.getByText("More people")).toBeInTheDocument();
    expect(screen.getByRole("status", { name: "Loading" })).toBeInTheDocument();
    expect(document.querySelector(".bv-load-more")).toHaveAttribute("aria-live", "polite");
  });

  it("keeps asking while it stays near the view, once per finished load", async () => {
    let answer = deferred<boolean>();
    const onMore = vi.fn(() => answer.promise);
    const { rerender } = render(<LoadMore onMore={onMore} loading={false} />);
    await flush();
    expect(onMore).toHaveBeenCalledTimes(1);
    // Its page loads, ends, and then answers: still near, it asks for the next.
    rerender(<LoadMore onMore={onMore} loading />);
    rerender(<LoadMore onMore={onMore} loading={false} />);
    const first = answer;
    answer = deferred<boolean>();
    await act(async () => first.resolve(true));
    await flush();
    expect(onMore).toHaveBeenCalledTimes(2);
    // An answer without any load (nothing more to fetch) asks nothing more.
    await act(async () => answer.resolve(true));
    await flush();
    expect(onMore).toHaveBeenCalledTimes(2);
  });

  it("after a failed page waits until it comes into view again", async () => {
    let answer = deferred<boolean>();
    const onMore = vi.fn(() => answer.promise);
    const { rerender } = render(<LoadMore onMore={onMore} loading={false} />);
    act(() => FakeObserver.last!.show(true));
    await flush();
    expect(onMore).toHaveBeenCalledTimes(1);
    // The page loads and fails: its loading ends before its answer.
    rerender(<LoadMore onMore={onMore} loading />);
    rerender(<LoadMore onMore={onMore} loading={false} />);
    await act(async () => answer.resolve(false));
    await flush();
    expect(onMore).toHaveBeenCalledTimes(1);
    // Scrolled away and back.
    answer = deferred<boolean>();
    act(() => FakeObserver.last!.show(false));
    act(() => FakeObserver.last!.show(true));
    await flush();
    expect(onMore).toHaveBeenCalledTimes(2);
  });

  it("after a failed page asks again once a new load (another query) has run", async () => {
    const onMore = vi.fn(async () => false);
    const { rerender } = render(<LoadMore onMore={onMore} loading={false} />);
    await flush();
    expect(onMore).toHaveBeenCalledTimes(1);
    rerender(<LoadMore onMore={onMore} loading />);
    rerender(<LoadMore onMore={onMore} loading={false} />);
    await flush();
    expect(onMore).toHaveBeenCalledTimes(2);
  });
});
