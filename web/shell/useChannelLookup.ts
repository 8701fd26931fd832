import { useChat } from "../core/useChat";
import { LOOKUP_LIMIT, useStoreLookup } from "./useStoreLookup";

/** While text is typed, channels matching it come into the store. */
export function useChannelLookup(text: string): void {
  const { api, dispatch } = useChat();
  useStoreLookup(
    text,
    (q) => api.browse({ q, limit: LOOKUP_LIMIT }),
    (channels) => dispatch({ type: "conversations", channels }),
  );
}
