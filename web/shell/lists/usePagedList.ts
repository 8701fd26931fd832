import { useCallback, useEffect, useRef, useState, type DependencyList } from "react";

export interface PagedAnswer<T> {
  items: T[];
  nextCursor: string | null;
  total?: number;
}

export type PagedFetch<T> = (query: string, cursor: string | null) => Promise<PagedAnswer<T>>;

export interface PagedList<T> {
  items: T[];
  hasMore: boolean;
  loading: boolean;
  /** The first page's failure; a later page's failure only ends the loading. */
  error: string | null;
  /** Loads the next page; answers false when that page failed. */
  more: () => Promise<boolean>;
  total: number | null;
}

/** A typed query waits this long for the next keystroke; an empty one asks at once. */
export const QUERY_PAUSE_MS = 200;
export const LIST_FAILED_TEXT = "Could not load this.";

function failureText(reason: unknown): string {
  return reason instanceof Error && reason.message !== "" ? reason.message : LIST_FAILED_TEXT;
}

/**
 * A list that loads page by page for a query. Every change of the query (or
 * of `deps`) starts over; answers of a call that a newer one replaced,
 * failures included, change nothing.
 */
export function usePagedList<T>(fetch: PagedFetch<T>, query: string, deps: DependencyList = []): PagedList<T> {
  const [items, setItems] = useState<T[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [total, setTotal] = useState<number | null>(null);
  const [cursor, setCursor] = useState<string | null>(null);
  const fetchRef = useRef(fetch);
  fetchRef.current = fetch;
  // The number of the current call; read after every await.
  const call = useRef(0);
  const mounted = useRef(true);
  const state = useRef({ cursor, loading, query: query.trim() });
  state.current = { cursor, loading, query: query.trim() };

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      call.current += 1;
    };
  }, []);

  useEffect(() => {
    const mine = ++call.current;
    const trimmed = query.trim();
    setLoading(true);
    setError(null);
    const ask = () => {
      fetchRef.current(trimmed, null).then(
        (page) => {
          if (call.current !== mine) return;
          setItems(Array.isArray(page?.items) ? page.items : []);
          setCursor(typeof page?.nextCursor === "string" ? page.nextCursor : null);
          setTotal(typeof page?.total === "number" ? page.total : null);
          setLoading(false);
        },
        (reason: unknown) => {
          if (call.current !== mine) return;
          setError(failureText(reason));
          setLoading(false);
        },
      );
    };
    if (trimmed === "") {
      ask();
      return;
    }
    const timer = setTimeout(ask, QUERY_PAUSE_MS);
    return () => clearTimeout(timer);
    // The query and the caller's dependencies start a list over.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [query, ...deps]);

  const more = useCallback(async (): Promise<boolean> => {
    const { cursor: from, loading: busy, query: q } = state.current;
    if (from === null || busy) return true;
    const mine = call.current;
    state.current = { ...state.current, loading: true };
    setLoading(true);
    try {
      const page = await fetchRef.current(q, from);
      if (call.current !== mine || !mounted.current) return true;
      const added = Array.isArray(page?.items) ? page.items : [];
      setItems((loaded) => loaded.concat(added));
      setCursor(typeof page?.nextCursor === "string" ? page.nextCursor : null);
      setLoading(false);
      return true;
    } catch {
      // A newer call owns the loading state now; only this call's own failure ends it.
      if (call.current !== mine || !mounted.current) return true;
      setLoading(false);
      return false;
    }
  }, []);

  return { items, hasMore: cursor !== null, loading, error, more, total };
}
