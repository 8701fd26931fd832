import { useEffect, useRef } from "react";
import type { ApiClient } from "../../core/apiClient";
import type { ChatDispatch } from "../../core/chatActions";
import { threadReadTimes } from "../../core/chatState";

/**
 * Marks the thread read while `due` holds, only when the window has the
 * focus: at once, and again on every focus of the window. The read time is
 * noted first, so a conversation refresh asked before it cannot bring the
 * old unread count back.
 */
export function useThreadRead(
  due: boolean,
  threadId: string,
  channelId: string | null,
  api: Pick<ApiClient, "threadRead" | "conversations">,
  dispatch: ChatDispatch,
  doc: Pick<Document, "hasFocus"> = document,
  win: Pick<Window, "addEventListener" | "removeEventListener"> = window,
): void {
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  useEffect(() => {
    if (!due || channelId === null) return;
    const mark = () => {
      if (!doc.hasFocus()) return;
      threadReadTimes.set(channelId, Date.now());
      dispatch({ type: "threadRead", channelId, threadId });
      api
        .threadRead(threadId)
        .then(() => api.conversations({ ids: [channelId] }))
        .then((page) => {
          if (mounted.current) dispatch({ type: "conversations", channels: page.items });
        })
        .catch(() => undefined);
    };
    mark();
    win.addEventListener("focus", mark);
    return () => win.removeEventListener("focus", mark);
  }, [due, channelId, threadId, api, dispatch, doc, win]);
}
