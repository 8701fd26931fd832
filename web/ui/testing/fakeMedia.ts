// Test helpers for code that reads media queries and draws on canvases.

type Listener = (event: MediaQueryListEvent) => void;

export type FakeMedia = {
  set(query: string, matches: boolean): void;
  restore(): void;
};

/** Replaces window.matchMedia with queries whose answers the test sets. */
export function fakeMediaQueries(initial: Record<string, boolean> = {}): FakeMedia {
  const state = new Map(Object.entries(initial));
  const listeners = new Map<string, Set<Listener>>();
  const original = window.matchMedia;
  window.matchMedia = (query: string) => {
    const set = listeners.get(query) ?? new Set<Listener>();
    listeners.set(query, set);
    return {
      get matches() {
        return state.get(query) ?? false;
      },
      media: query,
      onchange: null,
      addEventListener: (_: string, fn: Listener) => set.add(fn),
      removeEventListener: (_: string, fn: Listener) => set.delete(fn),
      addListener: (fn: Listener) => set.add(fn),
      removeListener: (fn: Listener) => set.delete(fn),
      dispatchEvent: () => true,
    } as unknown as MediaQueryList;
  };
  return {
    set(query, matches) {
      state.set(query, matches);
      for (const fn of [...(listeners.get(query) ?? [])]) fn({ matches, media: query } as MediaQueryListEvent);
    },
    restore() {
      window.matchMedia = original;
    },
  };
}

export const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";
export const PREFERS_DARK = "(prefers-color-scheme: dark)";
