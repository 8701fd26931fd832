import { useSyncExternalStore } from "react";
import { updates, type UpdateState } from "./updates";

/** The page's update state, kept current. */
export function useUpdateState(): UpdateState {
  return useSyncExternalStore(updates.subscribe, updates.get, updates.get);
}
