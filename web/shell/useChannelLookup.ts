import { useEffect } from "react";
import { useChat } from "../core/useChat";
import { LOOKUP_LIMIT, LOOKUP_PAUSE_MS } from "./usePeopleLookup";

/** While text is typed, channels matching it come into the store. */
export function useChannelLookup(text: string): void {
  const { api, dispatch } = useChat();
  useEffect(() => {
    const q = text.trim();
    if (q === "") return;
    let current = true;
    const timer = setTimeout(() => {
      api.browse({ q, limit: LOOKUP_LIMIT }).then(
        (page) => {
          if (current && Array.isArray(page?.items)) dispatch({ type: "conversations", channels: page.items });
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
