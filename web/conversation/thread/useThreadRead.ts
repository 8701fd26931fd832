import { useEffect } from "react";

/**
 * Marks the thread read while `due` holds, only when the window has the
 * focus: at once, and again on every focus of the window. `markThreadRead`
 * reports it (keeping it while the service cannot take it) and shows it so.
 */
export function useThreadRead(
  due: boolean,
  threadId: string,
  channelId: string | null,
  markThreadRead: (channelId: string, threadId: string) => void,
  doc: Pick<Document, "hasFocus"> = document,
  win: Pick<Window, "addEventListener" | "removeEventListener"> = window,
): void {
  useEffect(() => {
    if (!due || channelId === null) return;
    const mark = () => {
      if (doc.hasFocus()) markThreadRead(channelId, threadId);
    };
    mark();
    win.addEventListener("focus", mark);
    return () => win.removeEventListener("focus", mark);
  }, [due, channelId, threadId, markThreadRead, doc, win]);
}
