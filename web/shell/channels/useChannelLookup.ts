import { useRef } from "react";
import { owns } from "../../core/idMap";
import { useChat } from "../../core/useChat";
import { LOOKUP_LIMIT, useStoreLookup } from "../lists/useStoreLookup";

/**
 * While text is typed, channels matching it come into the store. Only those
 * not known yet: an answer that left before a read would put its unread
 * counts back on a conversation the user has just read.
 */
export function useChannelLookup(text: string): void {
  const { api, dispatch, state } = useChat();
  const known = useRef(state.channels);
  known.current = state.channels;
  useStoreLookup(
    text,
    (q) => api.browse({ q, limit: LOOKUP_LIMIT }),
    (found) => {
      const channels = found.filter((c) => !owns(known.current, c?.id));
      if (channels.length) dispatch({ type: "conversations", channels });
    },
  );
}
