// jsdom lays nothing out, so popups placed by Radix need an observer that
// observes nothing.

import { vi } from "vitest";

/** A ResizeObserver that observes nothing; undo with vi.unstubAllGlobals. */
export function stubResizeObserver(): void {
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
}
