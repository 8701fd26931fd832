import { ArrowDownIcon, LoaderCircleIcon, UploadIcon } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent } from "react";
import { own } from "../../core/idMap";
import { useChat } from "../../core/useChat";
import { Avatar } from "../../shell/people/Avatar";
import { LoadMore } from "../../shell/lists/LoadMore";
import { failureMessage } from "../../shell/people/openDm";
import { MascotView } from "../../ui/brand/MascotView";
import { toast } from "../../ui/toast";
import type { DroppedFiles } from "../composer/Composer";
import { conversationName } from "../markup/formats";
import { Composer, FilesAndLinksTab, type DialogOpener } from "../slots";
import { captureAnchor, restoreAnchor, type Anchor } from "./anchor";
import { ConversationHeader } from "./ConversationHeader";
import { ConversationTabs, type ConversationTab } from "./ConversationTabs";
import { ConversationIntro } from "./ConversationIntro";
import { firstNewId, MessageList } from "./MessageList";
import { MessagesSkeleton } from "./MessagesSkeleton";
import { PinsTab, usePins } from "./PinsTab";
import { UploadList } from "./UploadList";
import {
  bannerText,
  BOTTOM_PX,
  BOTTOM_WINDOW,
  canWrite,
  FLASH_FOCUS_MS,
  FLASH_JUMP_MS,
  grownBelow,
  JUMP_PAGES,
  newBelowText,
  OLDER_MARGIN_PX,
  stepDown,
  stepUp,
  unreadFromOthers,
  viewRows,
  windowRange,
  WINDOW_ROWS,
  windowToShow,
  type RowWindow,
} from "./viewRules";
import "./messages.css";

const LATEST_FAILED = "Could not load the latest.";

function nextFrame(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => resolve()));
}
async function twoFrames(): Promise<void> {
  await nextFrame();
  await nextFrame();
}

/** Whether the top sentinel lies within the older-loading margin above the box's top. */
function nearTop(box: HTMLElement, line: HTMLElement | null): boolean {
  return line !== null && line.getBoundingClientRect().bottom >= box.getBoundingClientRect().top - OLDER_MARGIN_PX;
}

export type ConversationViewProps = { channelId: string; onDialog?: DialogOpener };

/** One open conversation: its whole history, read in a window of rows, with its header, tabs and composer. */
export function ConversationView({ channelId, onDialog }: ConversationViewProps) {
  const { state, dispatch, api, cache, markRead: reportRead } = useChat();
  const c = own(state.channels, channelId);
  const messages = own(state.messages, channelId);
  const rows = useMemo(() => viewRows(messages, state.pending, channelId), [messages, state.pending, channelId]);
  const hasMore = own(state.hasMore, channelId) === true;
  const newerMode = own(state.newer, channelId) === true;
  const me = state.me;
  const readPrefs = state.prefs?.prefs?.read as { openAt?: string; markOnOpen?: boolean } | undefined;

  // Opening marks the conversation read at once: the unread start is the one it had on the first render.
  const opening = useRef<{ since: string | null; count: number } | null>(null);
  // Taken once the conversation is known: the view may mount before the list arrives.
  if (opening.current === null && c) {
    const readFrom = state.readFrom?.channelId === channelId ? state.readFrom : null;
    opening.current = c.unreadCount > 0 ? { since: c.lastReadAt, count: c.unreadCount } : readFrom ?? { since: null, count: 0 };
  }
  const opened = opening.current ?? { since: null, count: 0 };
  const unreadStart = state.unreadHold?.channelId === channelId ? state.unreadHold.since : opened.since;

  const [win, setWin] = useState<RowWindow>(BOTTOM_WINDOW);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const [newBelow, setNewBelowState] = useState(0);
  // The count as last set, ahead of the render: every scroll at the bottom clears it.
  const newBelowCount = useRef(0);
  const setNewBelow = useCallback((count: number) => {
    if (newBelowCount.current === count) return;
    newBelowCount.current = count;
    setNewBelowState(count);
  }, []);
  const [markerAbove, setMarkerAboveState] = useState(false);
  // Asked after every scroll and step: the view renders again only when the answer changes.
  const markerShown = useRef(false);
  const setMarkerAbove = useCallback((above: boolean) => {
    if (markerShown.current === above) return;
    markerShown.current = above;
    setMarkerAboveState(above);
  }, []);
  const [bannerDismissed, setBannerDismissed] = useState(false);
  const [tab, setTab] = useState<ConversationTab>("messages");
  const [editingId, setEditingId] = useState<string | null>(null);
  const [dropped, setDropped] = useState<DroppedFiles | null>(null);
  const [dropShown, setDropShown] = useState(false);
  const [arm, setArm] = useState(0);
  const [armDown, setArmDown] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const topLine = useRef<HTMLDivElement>(null);
  const bottomLine = useRef<HTMLDivElement>(null);
  const stuck = useRef(true);
  const anchor = useRef<Anchor | null>(null);
  // The anchor last restored, held until the user scrolls: rows above it that settle after
  // the render (a picture that loads, a header that grows) must not move what is read.
  const settling = useRef<Anchor | null>(null);
  const busyOlder = useRef(false);
  const busyNewer = useRef(false);
  const jumping = useRef(false);
  const lastTop = useRef(0);
  const alive = useRef(true);
  // Whether the last older page failed: the sentinel waits for a scroll (or the newest page) before
  // it asks again, so a near sentinel does not ask the unreachable service over and over.
  const olderFailed = useRef(false);
  const rearmOlder = () => {
    olderFailed.current = false;
    setArm((n) => n + 1);
  };

  // The rendered rows: a window of the loaded ones, `hidden` of them above it and `below` under it.
  const range = useMemo(() => windowRange(rows, win), [rows, win]);
  const hidden = range.start;
  const below = rows.length - range.end;
  const shown = useMemo(() => (hidden > 0 || below > 0 ? rows.slice(range.start, range.end) : rows), [rows, range, hidden, below]);
  const replaced = own(state.replacedAt, channelId);
  const latest = useRef({ rows, messages, replaced, hidden, below, hasMore, win, tab, newerMode });
  latest.current = { rows, messages, replaced, hidden, below, hasMore, win, tab, newerMode };

  // Whether the list was replaced since `asked` (a jump to the latest, a message opened): an
  // answer asked for before then belongs to a list that is gone.
  const replacedSince = useCallback((asked: number) => {
    const at = latest.current.replaced;
    return at !== undefined && asked < at;
  }, []);
  // Whether a page asked at `asked` next to the loaded message `from` still belongs to the list on screen.
  const stillShown = useCallback(
    (asked: number, from: string) => !replacedSince(asked) && !!latest.current.messages?.some((m) => m.id === from),
    [replacedSince],
  );

  // Back to the newest rows, as the view does whenever it goes to the bottom.
  const toBottomWindow = useCallback(() => setWin((w) => (w.cut || w.size > WINDOW_ROWS ? BOTTOM_WINDOW : w)), []);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // Where the view itself puts the scroll top is remembered too: the engine may fold that scroll
  // and the user's next one into a single scroll event, which must still read as going up.
  const scrollTo = useCallback((el: HTMLElement, top: number) => {
    el.scrollTop = top;
    lastTop.current = el.scrollTop;
  }, []);

  // Whether the view still follows the bottom. A scroll up whose event has not been handled yet
  // (pictures load and rows render before it) already counts: following would undo it.
  const following = useCallback((el: HTMLElement) => {
    // A stretch of history is read where it was opened: its bottom is not the newest message.
    if (latest.current.newerMode) stuck.current = false;
    if (!stuck.current) return false;
    const fromBottom = el.scrollHeight - el.scrollTop - el.clientHeight;
    if (el.scrollTop < lastTop.current - 2 && fromBottom >= BOTTOM_PX) stuck.current = false;
    return stuck.current;
  }, []);

  const scrollToBottom = useCallback(() => {
    const el = box.current;
    if (el) scrollTo(el, el.scrollHeight);
  }, [scrollTo]);

  // First the cached page, then the service's. The newest page is asked for again whenever the
  // conversation stops being fresh (a reload after a reconnection forgets what may have gone
  // stale), keeping the reader's place; not in a stretch of history, whose latest page waits.
  const loadingLatest = useRef(false);
  const fresh = state.fresh.has(channelId);
  useEffect(() => {
    if (fresh || newerMode || loadingLatest.current) return;
    loadingLatest.current = true;
    let shown = (own(state.messages, channelId)?.length ?? 0) > 0;
    void (async () => {
      if (!shown) {
        // A cache that cannot answer only means the service's page comes first.
        const cached = await Promise.resolve()
          .then(() => cache.messages(channelId))
          .catch(() => undefined);
        if (alive.current && cached && cached.messages.length > 0) {
          dispatch({ type: "page", channelId, messages: cached.messages, hasMore: cached.hasMore, older: false, fromCache: true });
          shown = true;
        }
      }
      const asked = Date.now();
      try {
        const page = await api.messages(channelId);
        if (!alive.current) return;
        const el = box.current;
        if (el && shown && !stuck.current && !anchor.current) anchor.current = captureAnchor(el);
        dispatch({ type: "page", channelId, messages: page.messages, hasMore: page.hasMore, older: false, asked });
        if (olderFailed.current) rearmOlder();
      } catch (failure) {
        // Rows on screen (the cache's, or an earlier page) say enough without a toast.
        if (alive.current && !shown && latest.current.rows.length === 0) toast.error(failureMessage(failure, LATEST_FAILED));
      } finally {
        loadingLatest.current = false;
      }
    })();
    // Every change of the fresh set may be the load that made this conversation stale.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state.fresh, newerMode]);

  const markRead = useCallback(() => reportRead(channelId), [reportRead, channelId]);

  // Escape outside the UI kit's dialogs marks the conversation read.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented) return;
      if (document.querySelector('[data-slot="dialog-content"]')) return;
      markRead();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [markRead]);

  // Following the bottom as new rows arrive.
  const lastRow = useRef<string | null>(null);
  useEffect(() => {
    const last = rows[rows.length - 1];
    const before = lastRow.current;
    lastRow.current = last ? last.id : null;
    if (before === null || !last || before === last.id) return;
    if (last.senderId === me) {
      stuck.current = true;
      setNewBelow(0);
      toBottomWindow();
      scrollToBottom();
      return;
    }
    if (stuck.current || busyNewer.current || newerMode) return;
    const from = rows.findIndex((m) => m.id === before);
    const added = rows.slice(from + 1).filter((m) => m.senderId !== me).length;
    if (added > 0) setNewBelow(newBelowCount.current + added);
  }, [rows, me, newerMode, scrollToBottom, toBottomWindow, setNewBelow]);

  // After every render of the window: restore a held anchor, place the first unread, or follow the bottom.
  const placedFirst = useRef(false);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    if (anchor.current) {
      restoreAnchor(el, anchor.current);
      lastTop.current = el.scrollTop;
      settling.current = anchor.current.id ? anchor.current : null;
      anchor.current = null;
      return;
    }
    if (!placedFirst.current && shown.length > 0) {
      placedFirst.current = true;
      const marker = el.querySelector<HTMLElement>("#bv-first-new");
      if (readPrefs?.openAt === "oldest_unread" && marker) {
        const top = marker.getBoundingClientRect().top - el.getBoundingClientRect().top + el.scrollTop;
        scrollTo(el, Math.max(0, top - BOTTOM_PX));
        stuck.current = false;
        return;
      }
    }
    if (following(el)) scrollTo(el, el.scrollHeight);
  });

  // Pictures that load late and rows that change size keep a stuck view at the bottom. A row
  // that changes size changes the list's own size: one observation, however long the history.
  const listShown = messages !== undefined;
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const stick = () => {
      if (!busyOlder.current && !anchor.current && following(el)) scrollTo(el, el.scrollHeight);
      else if (settling.current && !anchor.current) {
        restoreAnchor(el, settling.current);
        lastTop.current = el.scrollTop;
      }
    };
    el.addEventListener("load", stick, true);
    let observer: ResizeObserver | null = null;
    const rows = el.querySelector(".bv-msg-list");
    if (typeof ResizeObserver === "function" && rows) {
      observer = new ResizeObserver(stick);
      // The box itself gets lower as the composer grows or a preview opens below it; the rows'
      // container grows with any row.
      observer.observe(el);
      observer.observe(rows);
    }
    return () => {
      el.removeEventListener("load", stick, true);
      observer?.disconnect();
    };
  }, [listShown, scrollTo, following]);

  const checkMarker = useCallback(() => {
    const el = box.current;
    if (!unreadStart || !el) {
      setMarkerAbove(false);
      return;
    }
    const marker = el.querySelector("#bv-first-new");
    if (marker) {
      setMarkerAbove(marker.getBoundingClientRect().bottom < el.getBoundingClientRect().top + 8);
      return;
    }
    // Not rendered: above the window, or under it when the window ends before the newest rows.
    const { rows: now, below: under } = latest.current;
    const first = under > 0 ? firstNewId(now, unreadStart, me) : null;
    const index = first ? now.findIndex((m) => m.id === first) : -1;
    setMarkerAbove(index >= now.length - under ? false : unreadFromOthers(now, unreadStart, me));
  }, [unreadStart, me, setMarkerAbove]);

  useEffect(() => {
    const timer = setTimeout(checkMarker, 60);
    return () => clearTimeout(timer);
  }, [win, rows.length, checkMarker]);

  const onScroll = () => {
    const el = box.current;
    if (!el) return;
    // The user's own scroll ends the settling; the view's own scrolls leave the last top where it is.
    if (Math.abs(el.scrollTop - lastTop.current) > 2) settling.current = null;
    const fromBottom = el.scrollHeight - el.scrollTop - el.clientHeight;
    if (fromBottom < BOTTOM_PX && !newerMode && below === 0) {
      stuck.current = true;
      setNewBelow(0);
      if (win.size > WINDOW_ROWS && !busyOlder.current && !anchor.current && !jumping.current) setWin(BOTTOM_WINDOW);
    } else if (el.scrollTop < lastTop.current - 2) {
      stuck.current = false;
    }
    lastTop.current = el.scrollTop;
    checkMarker();
    // An earlier page that failed is asked for again when the user scrolls.
    if (olderFailed.current) rearmOlder();
  };

  // A window that lets the newest rows go no longer follows the bottom.
  const showAbove = useCallback((next: RowWindow) => {
    if (next.cut) stuck.current = false;
    setWin(next);
  }, []);

  // One step up: first the rows already loaded, then an older page.
  const olderStep = useCallback(async () => {
    const el = box.current;
    const { rows: now, messages: list, hidden: above, hasMore: more, tab: shownTab, win: w } = latest.current;
    if (!el || busyOlder.current || now.length === 0 || shownTab !== "messages") return;
    if (above > 0) {
      anchor.current = captureAnchor(el);
      showAbove(stepUp(now, w, above));
      setArm((n) => n + 1);
      return;
    }
    // Asked above the oldest loaded message: an unsent row above it is no place in the history.
    const oldest = list?.[0];
    if (!more || !oldest) return;
    busyOlder.current = true;
    setLoadingOlder(true);
    try {
      const asked = Date.now();
      const page = await api.messages(channelId, oldest.id);
      if (!stillShown(asked, oldest.id)) return;
      anchor.current = captureAnchor(el);
      // Worked out on the rows before the page: the window's end lies below it and keeps its rows.
      const { rows: before, win: current } = latest.current;
      dispatch({ type: "page", channelId, messages: page.messages, hasMore: page.hasMore, older: true, before: oldest.id, asked });
      // A reader who went down meanwhile keeps the rows read there: the page waits above the window.
      if (nearTop(el, topLine.current)) showAbove(stepUp(before, current, page.messages.length));
    } catch {
      olderFailed.current = true;
    } finally {
      busyOlder.current = false;
      if (alive.current) {
        setLoadingOlder(false);
        if (!olderFailed.current) setArm((n) => n + 1);
        // The bottom sentinel reported while the page held the window; it only reports changes.
        setArmDown((n) => n + 1);
      }
    }
  }, [api, channelId, dispatch, showAbove, stillShown]);

  // One step down, while the window ends before the newest loaded rows: the oldest rendered rows go.
  const newerStep = useCallback(() => {
    const el = box.current;
    const { rows: now, below: under, tab: shownTab, win: w } = latest.current;
    if (!el || under === 0 || busyOlder.current || shownTab !== "messages") return;
    anchor.current = captureAnchor(el);
    setWin(stepDown(now, w));
    setArmDown((n) => n + 1);
  }, []);

  useEffect(() => {
    const el = box.current;
    const line = bottomLine.current;
    if (!el || !line || tab !== "messages" || typeof IntersectionObserver !== "function") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) newerStep();
      },
      { root: el, rootMargin: `0px 0px ${OLDER_MARGIN_PX}px 0px` },
    );
    observer.observe(line);
    return () => observer.disconnect();
  }, [armDown, tab, newerStep, below > 0]);

  // The observer reports only changes: it is made anew after every step, so a sentinel still near fires again.
  useEffect(() => {
    const el = box.current;
    const line = topLine.current;
    if (!el || !line || tab !== "messages" || typeof IntersectionObserver !== "function") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) void olderStep();
      },
      { root: el, rootMargin: `${OLDER_MARGIN_PX}px 0px 0px 0px` },
    );
    observer.observe(line);
    return () => observer.disconnect();
  }, [arm, tab, olderStep, hidden > 0 || hasMore]);

  // Newer mode: the next page below, and the way back to the latest.
  const loadNewer = useCallback(async () => {
    if (busyNewer.current) return true;
    const from = latest.current.messages?.at(-1);
    if (!from) return true;
    busyNewer.current = true;
    try {
      const asked = Date.now();
      const page = await api.newer(channelId, from.id);
      // The stretch it was asked below is gone (back at the latest, or another message opened).
      if (!latest.current.newerMode || !stillShown(asked, from.id)) return true;
      // Past the most rows, the oldest rendered ones go: the reading position is kept.
      const el = box.current;
      if (el && !anchor.current) anchor.current = captureAnchor(el);
      dispatch({ type: "newerPage", channelId, messages: page.messages, hasNewer: page.hasNewer, after: from.id, asked });
      setWin((w) => grownBelow(w, page.messages.length));
    } catch {
      // The sentinel asks again when it comes into view.
    } finally {
      busyNewer.current = false;
    }
    return true;
  }, [api, channelId, dispatch, stillShown]);

  const jumpLatest = useCallback(async () => {
    try {
      const asked = Date.now();
      const page = await api.messages(channelId);
      // Another stretch (a message opened meanwhile) replaced the list since: it stays.
      if (!alive.current || replacedSince(asked)) return;
      dispatch({ type: "around", channelId, messages: page.messages, hasMore: page.hasMore, hasNewer: false, asked });
      setWin(BOTTOM_WINDOW);
      stuck.current = true;
      setNewBelow(0);
      await nextFrame();
      scrollToBottom();
    } catch (failure) {
      toast.error(failureMessage(failure, LATEST_FAILED));
    }
  }, [api, channelId, dispatch, scrollToBottom, replacedSince]);

  const sendingHere = state.pending.some((p) => p.channelId === channelId && !p.threadId);
  useEffect(() => {
    if (newerMode && sendingHere) void jumpLatest();
  }, [newerMode, sendingHere, jumpLatest]);

  // Showing one message: widen the window to it, then centre and flash it.
  const showMessage = useCallback(
    async (messageId: string, flashMs: number): Promise<boolean> => {
      const { rows: now, win: w } = latest.current;
      const index = now.findIndex((m) => m.id === messageId);
      if (index < 0) return false;
      stuck.current = false;
      setWin(windowToShow(now, index, w));
      setTab("messages");
      await twoFrames();
      const el = box.current;
      const row = document.getElementById(`msg-${messageId}`);
      if (el && row) {
        const top = row.getBoundingClientRect().top - el.getBoundingClientRect().top + el.scrollTop;
        el.scrollTop = Math.max(0, top - (el.clientHeight - row.offsetHeight) / 2);
        if (anchor.current) anchor.current = captureAnchor(el);
        row.setAttribute("data-flash", "");
        setTimeout(() => row.removeAttribute("data-flash"), flashMs);
      }
      return true;
    },
    [],
  );

  const focus = state.focus;
  useEffect(() => {
    if (!focus || focus.channelId !== channelId) return;
    if (!rows.some((m) => m.id === focus.messageId)) return;
    void showMessage(focus.messageId, FLASH_FOCUS_MS).then(() => dispatch({ type: "focus", focus: null }));
  }, [focus, rows, channelId, showMessage, dispatch]);

  const jumpTo = useCallback(
    (messageId: string) => {
      void showMessage(messageId, FLASH_JUMP_MS).then((found) => {
        if (!found) dispatch({ type: "pane", pane: { kind: "thread", id: messageId } });
      });
    },
    [showMessage, dispatch],
  );

  // Back to the first unread, loading older pages on the way.
  const jumpUnread = async () => {
    if (jumping.current || !unreadStart) return;
    jumping.current = true;
    stuck.current = false;
    busyOlder.current = true;
    setLoadingOlder(true);
    const since = Date.parse(unreadStart);
    try {
      let oldest = latest.current.messages?.[0];
      let more = latest.current.hasMore;
      for (let pages = 0; pages < JUMP_PAGES && more && oldest && Date.parse(oldest.createdAt) > since; pages++) {
        const asked = Date.now();
        const page = await api.messages(channelId, oldest.id);
        // The list was replaced on the way (a message opened): the jump ends where it is.
        if (replacedSince(asked)) break;
        dispatch({ type: "page", channelId, messages: page.messages, hasMore: page.hasMore, older: true, before: oldest.id, asked });
        more = page.hasMore;
        oldest = page.messages[0] ?? oldest;
        if (page.messages.length === 0) break;
      }
      await nextFrame();
      const now = latest.current.rows;
      const first = firstNewId(now, unreadStart, me);
      const index = first ? now.findIndex((m) => m.id === first) : -1;
      if (index >= 0) setWin(windowToShow(now, index, latest.current.win));
      await twoFrames();
      // On a slow machine the widened window may take more frames to render,
      // and rows above may still settle after the first scroll: bring the
      // marker to the top until it stays there, for a few frames at most.
      for (let tries = 0; tries < 12; tries++) {
        const el = box.current;
        const marker = el?.querySelector<HTMLElement>("#bv-first-new");
        if (el && marker) {
          const offset = marker.getBoundingClientRect().top - el.getBoundingClientRect().top;
          if (Math.abs(offset) < 1 || (offset > 0 && el.scrollTop + el.clientHeight >= el.scrollHeight - 1)) break;
          el.scrollTop = Math.max(0, offset + el.scrollTop);
          if (anchor.current) anchor.current = captureAnchor(el);
        }
        await nextFrame();
      }
      setBannerDismissed(true);
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not reach the first unread."));
    } finally {
      jumping.current = false;
      busyOlder.current = false;
      if (alive.current) {
        setLoadingOlder(false);
        // The sentinels reported while the jump held the older loading; they only report changes.
        setArm((n) => n + 1);
        setArmDown((n) => n + 1);
      }
    }
  };

  const pins = usePins(channelId);

  if (!c) return null;
  const name = conversationName(c, me, state.people);
  const writable = canWrite(c);
  const showComposer = writable && (c.isMember || c.kind === "channel");
  const newSince = unreadStart && firstNewId(shown, unreadStart, me) ? unreadStart : null;
  const banner = unreadStart && markerAbove && !bannerDismissed && opened.count > 0;
  const atStart = messages !== undefined && !hasMore && hidden === 0;
  const dropName = c.kind === "dm" ? name : `#${name}`;

  const hasFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes("Files");

  return (
    <section
      className="bv-conv"
      aria-label={name}
      onDragOver={(e) => {
        if (!writable || !hasFiles(e)) return;
        e.preventDefault();
        setDropShown(true);
      }}
      onDragLeave={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDropShown(false);
      }}
      onDrop={(e) => {
        setDropShown(false);
        const files = Array.from(e.dataTransfer?.files ?? []);
        if (!writable || files.length === 0) return;
        e.preventDefault();
        setDropped({ files });
      }}
    >
      <ConversationHeader channel={c} name={name} onDialog={onDialog} onMarkRead={markRead} />
      <ConversationTabs tab={tab} onTab={setTab} pins={pins.data?.length ?? 0} />
      <UploadList channelId={channelId} threadId={null} />
      {tab === "files" && <FilesAndLinksTab channelId={channelId} onJump={jumpTo} />}
      {tab === "pins" && <PinsTab channelId={channelId} pins={pins} onJump={jumpTo} />}
      <div className="bv-messages-frame" hidden={tab !== "messages"}>
        {banner && (
          <div className="bv-unread-banner">
            <span>{bannerText(opened.count, unreadStart!)}</span>
            <button type="button" onClick={() => void jumpUnread()}>
              Jump
            </button>
            <button
              type="button"
              onClick={() => {
                markRead();
                setBannerDismissed(true);
              }}
            >
              Mark as read
            </button>
          </div>
        )}
        <div ref={box} className="bv-messages" onScroll={onScroll}>
          {(hidden > 0 || hasMore) && <div ref={topLine} className="bv-top-line" aria-hidden="true" />}
          {atStart && <ConversationIntro channel={c} name={name} />}
          {loadingOlder && (
            <div className="bv-older">
              <LoaderCircleIcon className="bv-spin" aria-hidden="true" /> Earlier messages
            </div>
          )}
          {messages === undefined ? (
            <MessagesSkeleton />
          ) : (
            <MessageList messages={shown} editingId={editingId} setEditingId={setEditingId} newSince={newSince} me={me} />
          )}
          {below > 0 && <div ref={bottomLine} className="bv-bottom-line" aria-hidden="true" />}
          {newerMode && below === 0 && <NewerSentinel onMore={loadNewer} />}
        </div>
        {newerMode ? (
          <button type="button" className="bv-new-below" onClick={() => void jumpLatest()}>
            <ArrowDownIcon aria-hidden="true" /> Jump to latest
          </button>
        ) : (
          newBelow > 0 && (
            <button
              type="button"
              className="bv-new-below"
              onClick={() => {
                stuck.current = true;
                anchor.current = null;
                setNewBelow(0);
                toBottomWindow();
                scrollToBottom();
              }}
            >
              <ArrowDownIcon aria-hidden="true" /> {newBelowText(newBelow)}
            </button>
          )
        )}
      </div>
      {showComposer ? (
        <Composer
          channelId={channelId}
          placeholder={c.kind === "dm" ? `Message ${name}` : `Message #${name}`}
          threadId={null}
          dropped={dropped}
          onDialog={onDialog}
          onEditLast={() => {
            const index = rows.findLastIndex((m) => m.senderId === me && m.kind === "text" && !m.deleted && !m.pending);
            if (index < 0) return;
            // A row outside the window is rendered first, or its edit box would not be there to take the focus.
            setWin((w) => windowToShow(rows, index, w));
            setEditingId(rows[index].id);
          }}
          avatar={(person, size) => <Avatar person={person} size={size} />}
        />
      ) : (
        <p className="bv-read-only">{c.archived ? "This channel is archived · read only" : "Read only"}</p>
      )}
      {dropShown && (
        <div className="bv-drop">
          <MascotView mood="upload" className="bv-drop-mascot" />
          <UploadIcon aria-hidden="true" />
          <span>Drop to share in {dropName}</span>
        </div>
      )}
    </section>
  );
}

/** The bottom sentinel of a stretch of history: the list's own, without a label. */
function NewerSentinel({ onMore }: { onMore: () => Promise<boolean> }) {
  const [loading, setLoading] = useState(false);
  const more = async () => {
    setLoading(true);
    try {
      return await onMore();
    } finally {
      setLoading(false);
    }
  };
  return <LoadMore loading={loading} onMore={more} label="" />;
}
