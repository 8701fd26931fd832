import { useEffect, useRef, useState } from "react";
import { failureMessage } from "../../shell/people/openDm";
import type { SharedFile } from "../../core/records";
import { useChat } from "../../core/useChat";

/** Typing settles this long before the files are asked for. */
export const SEARCH_WAIT_MS = 250;

export type FileSearch = {
  files: SharedFile[];
  loading: boolean;
  error: string | null;
  more: (() => void) | null;
};

/** The files already shared that match the query, while `open`; only the latest request's answer counts. */
export function useFileSearch(open: boolean, query: string): FileSearch {
  const { api } = useChat();
  const [files, setFiles] = useState<SharedFile[]>([]);
  const [cursor, setCursor] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);

  useEffect(() => {
    if (!open) return;
    const ask = ++latest.current;
    const q = query.trim();
    const run = () => {
      setLoading(true);
      api.allFiles({ q: q || undefined }).then(
        (page) => {
          if (ask !== latest.current) return;
          setFiles(page.items);
          setCursor(page.nextCursor);
          setError(null);
          setLoading(false);
        },
        (failure: unknown) => {
          if (ask !== latest.current) return;
          setError(failureMessage(failure, "Could not load your files."));
          setLoading(false);
        },
      );
    };
    if (q === "") {
      run();
      return;
    }
    const timer = setTimeout(run, SEARCH_WAIT_MS);
    return () => clearTimeout(timer);
  }, [open, query, api]);

  const more =
    cursor === null || loading
      ? null
      : () => {
          const ask = latest.current;
          setLoading(true);
          api.allFiles({ q: query.trim() || undefined, cursor }).then(
            (page) => {
              if (ask !== latest.current) return;
              setFiles((held) => [...held, ...page.items]);
              setCursor(page.nextCursor);
              setLoading(false);
            },
            () => {
              if (ask !== latest.current) return;
              setError("Could not load more.");
              setLoading(false);
            },
          );
        };
  return { files, loading, error, more };
}
