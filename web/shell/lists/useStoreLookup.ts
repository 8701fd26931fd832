import { useEffect } from "react";

export const LOOKUP_PAUSE_MS = 150;
export const LOOKUP_LIMIT = 20;

/**
 * While text is typed, asks `find` for the trimmed text 150 ms after the
 * last change and hands a current answer's items to `take`; failures are
 * ignored. A newer text cancels the pause and drops an older answer.
 */
export function useStoreLookup<T>(
  text: string,
  find: (q: string) => Promise<{ items?: readonly T[] } | null | undefined>,
  take: (items: readonly T[]) => void,
): void {
  useEffect(() => {
    const q = text.trim();
    if (q === "") return;
    let current = true;
    const timer = setTimeout(() => {
      find(q).then(
        (page) => {
          if (current && Array.isArray(page?.items)) take(page.items);
        },
        () => {},
      );
    }, LOOKUP_PAUSE_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
    // `find` and `take` are made anew on every render; the text decides.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [text]);
}
