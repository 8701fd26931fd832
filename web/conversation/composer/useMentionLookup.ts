import { useEffect } from "react";
import { useChat } from "../../core/useChat";

export const LOOKUP_PAUSE_MS = 150;
export const LOOKUP_LIMIT = 20;

/** While a mention query is open, people matching it come from the service into the store. */
export function useMentionLookup(q: string | null): void {
  const { api, dispatch } = useChat();
  useEffect(() => {
    const query = q?.trim() ?? "";
    if (query === "") return;
    let current = true;
    const timer = setTimeout(() => {
      api.peoplePage({ q: query, limit: LOOKUP_LIMIT }).then(
        (page) => {
          if (current && Array.isArray(page?.items)) dispatch({ type: "people", people: page.items });
        },
        () => {},
      );
    }, LOOKUP_PAUSE_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [q, api, dispatch]);
}
