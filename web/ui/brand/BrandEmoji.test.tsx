import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeMediaQueries, REDUCED_MOTION, type FakeMedia } from "../testing/fakeMedia";
import { BrandEmoji } from "./BrandEmoji";

type Registration = { name: string; sizeClass: string; canvas: HTMLCanvasElement; onFirstFrame: () => void; left: boolean };
const registrations: Registration[] = [];

vi.mock("./emojiRenderers", async (importOriginal) => {
  const real = await importOriginal<typeof import("./emojiRenderers")>();
  return {
    ...real,
    emojiRenderers: () => ({
      register: (name: string, sizeClass: string, canvas: HTMLCanvasElement, onFirstFrame: () => void) => {
        const entry = { name, sizeClass, canvas, onFirstFrame, left: false };
        registrations.push(entry);
        return () => {
          entry.left = true;
        };
      },
    }),
  };
});

class FakeIntersectionObserver {
  static last: FakeIntersectionObserver | null = null;
  observed: Element[] = [];
  disconnected = false;
  constructor(
    readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit,
  ) {
    FakeIntersectionObserver.last = this;
  }
  observe(el: Element) {
    this.observed.push(el);
  }
  disconnect() {
    this.disconnected = true;
  }
  fire(isIntersecting: boolean) {
    this.callback([{ isIntersecting } as IntersectionObserverEntry], this as unknown as IntersectionObserver);
  }
}

let media: FakeMedia;

beforeEach(() => {
  registrations.length = 0;
  FakeIntersectionObserver.last = null;
  vi.stubGlobal("IntersectionObserver", FakeIntersectionObserver);
  media = fakeMediaQueries();
});

afterEach(() => {
  cleanup();
  media.restore();
  vi.unstubAllGlobals();
});

function root(container: HTMLElement) {
  return container.querySelector(".bv-brask-emoji") as HTMLElement;
}

describe("BrandEmoji", () => {
  it("shows the still picture with its label and tooltip", () => {
    render(<BrandEmoji name="fire" />);
    const img = screen.getByRole("img", { name: "on fire" }) as HTMLImageElement;
    expect(img.getAttribute("src")).toBe("/emoji/fire.png");
    expect(img.getAttribute("title")).toBe(":bv-fire: on fire");
    expect(img.getAttribute("draggable")).toBe("false");
    expect([img.width, img.height]).toEqual([22, 22]);
  });

  it("leaves the tooltip out when not titled", () => {
    render(<BrandEmoji name="fire" size={40} titled={false} />);
    const img = screen.getByRole("img", { name: "on fire" }) as HTMLImageElement;
    expect(img.hasAttribute("title")).toBe(false);
    expect(img.width).toBe(40);
  });

  it("falls back to the Unicode emoji when the picture fails, and stops animating", () => {
    const { container } = render(<BrandEmoji name="heart" titled={false} />);
    fireEvent.pointerEnter(root(container));
    expect(registrations).toHaveLength(1);
    fireEvent.error(screen.getByRole("img"));
    const fallback = screen.getByRole("img", { name: "love" });
    expect(fallback.tagName).toBe("SPAN");
    expect(fallback.textContent).toBe("\u2764\uFE0F");
    // The tooltip is always there on the fallback.
    expect(fallback.getAttribute("title")).toBe(":bv-heart: love");
    expect(container.querySelector("img, canvas")).toBeNull();
    expect(registrations[0].left).toBe(true);
  });

  it("hides the picture only once the live canvas has drawn its first frame", () => {
    const { container } = render(<BrandEmoji name="fire" />);
    const el = root(container);
    fireEvent.pointerEnter(el);
    expect(registrations).toHaveLength(1);
    expect(registrations[0]).toMatchObject({ name: "fire", sizeClass: "small" });
    expect(el.querySelector("canvas.bv-brask-emoji-live")).toBe(registrations[0].canvas);
    expect(el.hasAttribute("data-playing")).toBe(false);

    act(() => registrations[0].onFirstFrame());
    expect(el.hasAttribute("data-playing")).toBe(true);

    fireEvent.pointerLeave(el);
    expect(registrations[0].left).toBe(true);
    expect(el.hasAttribute("data-playing")).toBe(false);
    expect(el.querySelector("canvas")).toBeNull();
  });

  it("uses the large renderer for jumbo emoji", () => {
    const { container } = render(<BrandEmoji name="fire" size={56} />);
    fireEvent.pointerEnter(root(container));
    expect(registrations[0].sizeClass).toBe("large");
  });

  it("with play visible, plays while within 80 px of the view", () => {
    const { container } = render(<BrandEmoji name="rocket" play="visible" />);
    const observer = FakeIntersectionObserver.last!;
    expect(observer.options.rootMargin).toBe("80px");
    expect(observer.observed).toEqual([root(container)]);
    expect(registrations).toHaveLength(0);
    act(() => observer.fire(true));
    expect(registrations).toHaveLength(1);
    act(() => observer.fire(false));
    expect(registrations[0].left).toBe(true);
  });

  it("under reduced motion registers nothing: no observer, no live canvas", () => {
    media.set(REDUCED_MOTION, true);
    const { container } = render(<BrandEmoji name="rocket" play="visible" />);
    fireEvent.pointerEnter(root(container));
    expect(FakeIntersectionObserver.last).toBeNull();
    expect(registrations).toHaveLength(0);
    expect(container.querySelector("canvas")).toBeNull();
    expect(screen.getByRole("img", { name: "launch" })).toBeVisible();
  });

  it("turning reduced motion on stops a playing emoji", () => {
    const { container } = render(<BrandEmoji name="rocket" />);
    fireEvent.pointerEnter(root(container));
    act(() => registrations[0].onFirstFrame());
    act(() => media.set(REDUCED_MOTION, true));
    expect(registrations[0].left).toBe(true);
    expect(root(container).hasAttribute("data-playing")).toBe(false);
  });

  it("shows an unknown name as its token text", () => {
    const { container } = render(<BrandEmoji name="unicorn" />);
    expect(container.textContent).toBe(":bv-unicorn:");
    expect(container.querySelector("img")).toBeNull();
  });
});
