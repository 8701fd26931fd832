import { useCallback } from "react";
import type { Person } from "../../core/records";
import { useChat } from "../../core/useChat";
import { usePagedList, type PagedList } from "../lists/usePagedList";

export const PEOPLE_PAGE = 50;

/** The workspace's people page by page for a search text; every page also goes to the store. */
export function usePeoplePages(text: string): PagedList<Person> {
  const { api, dispatch } = useChat();
  const fetch = useCallback(
    async (q: string, cursor: string | null) => {
      const page = await api.peoplePage({ q: q || undefined, cursor, limit: PEOPLE_PAGE });
      if (Array.isArray(page?.items)) dispatch({ type: "people", people: page.items });
      return page;
    },
    [api, dispatch],
  );
  return usePagedList(fetch, text, [api]);
}
