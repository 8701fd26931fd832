import { useChat } from "../../core/useChat";
import { LOOKUP_LIMIT, useStoreLookup } from "../lists/useStoreLookup";

/** While text is typed, people matching it come into the store. */
export function usePeopleLookup(text: string): void {
  const { api, dispatch } = useChat();
  useStoreLookup(
    text,
    (q) => api.peoplePage({ q, limit: LOOKUP_LIMIT }),
    (people) => dispatch({ type: "people", people }),
  );
}
