import { MessagesSquareIcon } from "lucide-react";
import type { ThreadSummary } from "../../core/records";
import { useChat } from "../../core/useChat";
import { MascotView } from "../../ui/brand/MascotView";
import { LoadMore } from "../lists/LoadMore";
import { failureMessage } from "../people/openDm";
import { Spinner } from "../lists/Spinner";
import { ConversationLabel } from "./ConversationLabel";
import { MessageDigest } from "./MessageDigest";
import { PaneFrame, PaneHeader } from "./PaneHeader";
import { useCursorPages } from "./useCursorPages";
import "./panes.css";

export const THREADS_FAILED = "Could not load the threads.";

/** The threads the user started, replied in or was named in, a page at a time. */
export function ThreadsPane() {
  const { api, dispatch } = useChat();
  const pages = useCursorPages<ThreadSummary>((cursor) => api.threads(cursor));
  const open = (t: ThreadSummary) => {
    dispatch({ type: "open", id: t.parent.channelId });
    dispatch({ type: "pane", pane: { kind: "thread", id: t.parent.id } });
  };
  const list = pages.items;
  const sub = list === null ? undefined : `${list.length}${pages.cursor !== null ? "+" : ""}`;
  let body;
  if (pages.error !== null) {
    body = (
      <p className="bv-pane-error" role="alert">
        {failureMessage(pages.error, THREADS_FAILED)}
      </p>
    );
  } else if (list === null) {
    body = (
      <p className="bv-pane-note">
        <Spinner /> Loading
      </p>
    );
  } else if (list.length === 0) {
    body = (
      <div className="bv-empty bv-empty-small">
        <MascotView mood="think" className="bv-empty-mascot" />
        <p>No threads yet. Threads you start, reply in or are named in show up here.</p>
      </div>
    );
  } else {
    body = (
      <>
        <ul className="bv-pane-list">
          {list.map((t) => (
            <li key={t.parent.id}>
              <button type="button" className="bv-pane-item" onClick={() => open(t)}>
                <span className="bv-pane-item-place">
                  <ConversationLabel channelId={t.parent.channelId} />
                  {t.unread > 0 && <span className="bv-pane-item-new">{t.unread} new</span>}
                </span>
                <MessageDigest m={t.parent} />
                {(t.replies ?? []).map((r) => (
                  <span key={r.id} className="bv-pane-reply">
                    <MessageDigest m={r} small />
                  </span>
                ))}
              </button>
            </li>
          ))}
        </ul>
        {pages.cursor !== null && <LoadMore key={pages.cursor} onMore={pages.more} loading={pages.loading} />}
      </>
    );
  }
  return (
    <PaneFrame kind="threads" label="Threads" head={<PaneHeader icon={<MessagesSquareIcon />} title="Threads" sub={sub} />}>
      {body}
    </PaneFrame>
  );
}
