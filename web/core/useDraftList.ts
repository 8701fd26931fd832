import { useMemo, useSyncExternalStore } from "react";
import { drafts as pageDrafts, type DraftItem, type Drafts } from "./drafts";

/** Every draft, read again whenever one is added or removed. */
export function useDraftList(source: Drafts = pageDrafts): DraftItem[] {
  const version = useSyncExternalStore(
    (listener) => source.subscribe(listener),
    () => source.version,
  );
  return useMemo(() => source.list(), [source, version]);
}
