import { useEffect } from "react";
import { useChat } from "../../core/useChat";

/**
 * While the Activity view is shown and the store counts unread activity, the
 * count clears at once and the service is told; its answer clears it again,
 * since a count asked for meanwhile may have come in. A failure changes nothing.
 */
export function useSeenActivity(): void {
  const { state, api, dispatch } = useChat();
  const unread = (state.activityUnread ?? 0) > 0;
  useEffect(() => {
    if (!unread) return;
    dispatch({ type: "activitySeen", at: Date.now() });
    api.activitySeen().then(
      () => dispatch({ type: "activitySeen", at: Date.now() }),
      () => {},
    );
  }, [unread, api, dispatch]);
}
