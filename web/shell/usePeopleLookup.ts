import { useEffect } from "react";
import { useChat } from "../core/useChat";

export const LOOKUP_PAUSE_MS = 150;
export const LOOKUP_LIMIT = 20;

/** While text is typed, people matching it come into the store. */
export function usePeopleLookup(text: string): void {
  const { api, dispatch } = useChat();
  useEffect(() => {
    const q = text.trim();
    if (q === "") return;
    let current = true;
    const timer = setTimeout(() => {
      api.peoplePage({ q, limit: LOOKUP_LIMIT }).then(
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
  }, [text, api, dispatch]);
}
