import { useSyncExternalStore } from "react";
import { drafts as pageDrafts, type Drafts } from "./drafts";
import { scopeKey } from "./scopeKey";

/** Whether the conversation has a top-level draft. */
export function useHasDraft(channelId: string, source: Drafts = pageDrafts): boolean {
  return useSyncExternalStore(
    (listener) => source.subscribe(listener),
    () => source.has(scopeKey(channelId, null)),
  );
}
