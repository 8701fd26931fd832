import { useEffect, useRef, useState } from "react";
import { own } from "../core/idMap";
import { useChat } from "../core/useChat";

export const TAB_RELOAD_MS = 250;
const LOAD_FAILED = "Could not load.";

/**
 * A tab's data for a conversation: fetched at once, then again a moment
 * after every change of its loaded messages, keeping the last data meanwhile.
 */
export function useTabData<T>(channelId: string, fetch: (channelId: string) => Promise<T>): { data: T | undefined; error: string | null } {
  const { state } = useChat();
  const messages = own(state.messages, channelId);
  const [data, setData] = useState<T | undefined>(undefined);
  const [error, setError] = useState<string | null>(null);
  const fetchRef = useRef(fetch);
  fetchRef.current = fetch;
  const first = useRef(true);

  useEffect(() => {
    let current = true;
    const run = () =>
      Promise.resolve()
        .then(() => fetchRef.current(channelId))
        .then(
        (answer) => {
          if (!current) return;
          setData(answer);
          setError(null);
        },
        (failure: unknown) => {
          if (!current) return;
          setError(failure instanceof Error && failure.message ? failure.message : LOAD_FAILED);
        },
      );
    if (first.current) {
      first.current = false;
      void run();
      return () => {
        current = false;
      };
    }
    const timer = setTimeout(run, TAB_RELOAD_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [channelId, messages]);

  return { data, error };
}
