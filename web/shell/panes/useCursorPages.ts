import { useCallback, useEffect, useRef, useState } from "react";
import type { ListPage } from "../../core/records";

export interface CursorPages<T> {
  /** Null before the first page arrived. */
  items: T[] | null;
  cursor: string | null;
  /** The first page's failure, or null. */
  error: unknown;
  /** True while a further page loads. */
  loading: boolean;
  /** Loads the next page; false when it failed, so the list stops asking. */
  more: () => Promise<boolean>;
  /** Replaces the list and the cursor with the first page. */
  reload: () => void;
}

/**
 * A list read page by page with a cursor. One page loads at a time; a failed
 * further page only ends its loading; an answer to a load that a reload
 * replaced is dropped.
 */
export function useCursorPages<T>(fetch: (cursor: string | null) => Promise<ListPage<T>>): CursorPages<T> {
  const [items, setItems] = useState<T[] | null>(null);
  const [cursor, setCursor] = useState<string | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [loading, setLoading] = useState(false);
  const generation = useRef(0);
  const busy = useRef(false);
  const cursorRef = useRef<string | null>(null);
  const fetchRef = useRef(fetch);
  fetchRef.current = fetch;

  const reload = useCallback(() => {
    const n = ++generation.current;
    busy.current = false;
    setLoading(false);
    fetchRef.current(null).then(
      (page) => {
        if (n !== generation.current) return;
        cursorRef.current = page?.nextCursor ?? null;
        setItems(Array.isArray(page?.items) ? page.items : []);
        setCursor(cursorRef.current);
        setError(null);
      },
      (failure: unknown) => n === generation.current && setError(failure ?? new Error()),
    );
  }, []);

  const more = useCallback(async () => {
    const from = cursorRef.current;
    if (busy.current || from === null) return true;
    const n = generation.current;
    busy.current = true;
    setLoading(true);
    try {
      const page = await fetchRef.current(from);
      if (n !== generation.current) return true;
      cursorRef.current = page?.nextCursor ?? null;
      setItems((old) => [...(old ?? []), ...(Array.isArray(page?.items) ? page.items : [])]);
      setCursor(cursorRef.current);
      return true;
    } catch {
      return false;
    } finally {
      if (n === generation.current) {
        busy.current = false;
        setLoading(false);
      }
    }
  }, []);

  useEffect(() => {
    reload();
    return () => {
      generation.current += 1;
    };
  }, [reload]);

  return { items, cursor, error, loading, more, reload };
}
