import { MessageSquareIcon, XIcon } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { own } from "../../core/idMap";
import type { ChatState } from "../../core/chatState";
import type { Message } from "../../core/records";
import { useChat } from "../../core/useChat";
import { LoadMore } from "../../shell/lists/LoadMore";
import { Spinner } from "../../shell/lists/Spinner";
import { Button } from "../../ui/primitives/button";
import { Composer } from "../composer/Composer";
import { captureAnchor, restoreAnchor, type Anchor } from "../list/anchor";
import { BOTTOM_PX, withUnsent } from "../list/viewRules";
import { MessageList } from "../list/MessageList";
import { MessageRow } from "../list/MessageRow";
import { UploadList } from "../list/UploadList";
import { conversationName } from "../markup/formats";
import { useThreadRead } from "./useThreadRead";
import "./thread.css";

/** How long a reply that was linked to stays marked. */
export const FLASH_MS = 1_800;

const NO_REPLIES: readonly Message[] = [];

/**
 * The thread's parent as last seen: from a page of the thread, else from its
 * conversation's loaded messages (the replies' conversation first), where a
 * restart made offline finds it in the stored page.
 */
function knownParent(state: ChatState, parentId: string, channelId: string | undefined): Message | undefined {
  const seen = own(state.parents, parentId);
  if (seen) return seen;
  const lists = channelId !== undefined ? [own(state.messages, channelId)] : Object.values(state.messages);
  for (const list of lists) {
    const found = list?.find((m) => m.id === parentId);
    if (found) return found;
  }
  return undefined;
}

/** A thread beside the conversation: its parent, its replies and a composer for more. */
export function ThreadPane({ parentId, replyId }: { parentId: string; replyId?: string }) {
  const { state, dispatch, api, markThreadRead } = useChat();
  const loaded = own(state.threads, parentId);
  const replies = loaded ?? NO_REPLIES;
  const more = own(state.threadMore, parentId) === true;
  const pending = useMemo(() => state.pending.filter((m) => m.threadId === parentId), [state.pending, parentId]);
  const shown = useMemo(() => withUnsent(replies, pending), [replies, pending]);
  const waitingIn = pending[0]?.channelId;
  const parent = useMemo(
    () => knownParent(state, parentId, waitingIn),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [state.parents, state.messages, parentId, waitingIn],
  );
  // Replies waiting to be sent name their conversation even when the parent is not known.
  const channel = own(state.channels, parent?.channelId ?? waitingIn ?? "");
  const [error, setError] = useState<string | null>(null);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const [editingId, setEditingId] = useState<string | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const anchor = useRef<Anchor | null>(null);
  const shownReply = useRef<string | null>(null);

  // The newest replies, whenever the thread is not fresh: at first, and again after a full load
  // (a reconnection forgets what may have gone stale), keeping the reader's place. A thread that
  // could not load while offline loads with the load that comes once the service answers.
  const fresh = state.freshThreads.has(parentId);
  const loadingLatest = useRef(false);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  useEffect(() => {
    if (fresh || loadingLatest.current) return;
    loadingLatest.current = true;
    const asked = Date.now();
    api.thread(parentId).then(
      (page) => {
        loadingLatest.current = false;
        if (!alive.current) return;
        const box = scroller.current;
        if (box && !anchor.current && box.scrollHeight - box.scrollTop - box.clientHeight >= BOTTOM_PX) {
          anchor.current = captureAnchor(box, parentId);
        }
        setError(null);
        dispatch({ type: "thread", parent: page.parent, replies: page.replies, hasMore: page.hasMore, asked });
      },
      (failure: unknown) => {
        loadingLatest.current = false;
        if (alive.current) setError(failure instanceof Error && failure.message ? failure.message : "Could not load the thread.");
      },
    );
    // Every change of the fresh set may be the load that made this thread stale; a pane is one thread's.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state.freshThreads]);

  const older = useCallback(() => {
    if (loadingOlder || !more || replies.length === 0) return;
    setLoadingOlder(true);
    if (scroller.current) anchor.current = captureAnchor(scroller.current, `msg-${parentId}`);
    return api.thread(parentId, replies[0].id).then(
      (page) => {
        dispatch({ type: "thread", parent: page.parent, replies: page.replies, hasMore: page.hasMore, older: true });
        setLoadingOlder(false);
        return true;
      },
      () => {
        anchor.current = null;
        setLoadingOlder(false);
        return false;
      },
    );
  }, [api, dispatch, loadingOlder, more, parentId, replies]);

  // After every change of the replies: keep the anchor of older ones, else follow the bottom.
  useLayoutEffect(() => {
    const box = scroller.current;
    if (!box) return;
    if (anchor.current) {
      restoreAnchor(box, anchor.current);
      anchor.current = null;
    } else if (!replyId || shownReply.current === replyId) {
      box.scrollTop = box.scrollHeight;
    }
  }, [shown, replyId]);

  // A linked reply: older pages until it is there, then centred and flashed.
  useEffect(() => {
    if (!replyId || shownReply.current === replyId || !loaded) return;
    const row = document.getElementById(`msg-${replyId}`);
    if (!row) {
      if (more && !loadingOlder) void older();
      return;
    }
    shownReply.current = replyId;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      row.scrollIntoView?.({ block: "center" });
      row.setAttribute("data-flash", "");
      timer = setTimeout(() => row.removeAttribute("data-flash"), FLASH_MS);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer) clearTimeout(timer);
    };
  }, [replyId, loaded, shown, more, loadingOlder, older]);

  const unread = (parent?.threadUnread ?? 0) > 0 || (channel?.threadUnreadCount ?? 0) > 0;
  // Read only what is shown: replies that never loaded (offline) are not read.
  const repliesShown = !!parent && replies.length > 0;
  useThreadRead(!!channel && repliesShown && unread, parentId, channel ? channel.id : null, markThreadRead);

  const count = parent ? Math.max(parent.replyCount, replies.length) : 0;
  const where = channel ? (channel.kind === "dm" ? conversationName(channel, state.me, state.people) : "#" + (channel.name || "channel")) : null;
  const writable = !parent?.deleted && !!channel && !channel.archived && (!!parent || pending.length > 0);

  return (
    <aside className="bv-pane bv-thread" aria-label="Thread">
      <header className="bv-pane-head">
        <span className="bv-thread-title">
          <MessageSquareIcon aria-hidden="true" />
          <span className="bv-pane-title">Thread</span>
          {where && <span className="bv-thread-where">{where}</span>}
        </span>
        <Button variant="ghost" size="icon-sm" aria-label="Close" onClick={() => dispatch({ type: "pane", pane: null })}>
          <XIcon aria-hidden="true" />
        </Button>
      </header>
      {channel && <UploadList channelId={channel.id} threadId={parentId} />}
      <div className="bv-pane-scroll" ref={scroller}>
        {parent && (
          <>
            <MessageRow m={parent} compact={false} inThread editing={editingId === parent.id} setEditingId={setEditingId} />
            <div className="bv-replies-rule">
              {count}
              {count === 1 ? " reply" : " replies"}
            </div>
            {more && <LoadMore onMore={older} loading={loadingOlder} label="Earlier replies" />}
          </>
        )}
        {/* Until its replies load, the pane says why they are not there. */}
        {!loaded &&
          (error ? (
            <p className="bv-tab-error">{error}</p>
          ) : (
            <p className="bv-tab-loading">
              <Spinner /> Loading
            </p>
          ))}
        {(parent || shown.length > 0) && (
          <MessageList messages={shown} inThread days={false} editingId={editingId} setEditingId={setEditingId} me={state.me} />
        )}
      </div>
      {writable && <Composer channelId={channel.id} threadId={parentId} placeholder="Reply…" />}
    </aside>
  );
}
