import { SearchIcon, XIcon } from "lucide-react";
import { startTransition, useCallback, useEffect, useRef, useState, type CSSProperties, type FormEvent } from "react";
import { own } from "../../core/idMap";
import { useChat } from "../../core/useChat";
import type { PrefPaneKey } from "../../prefs/preferences";
import { MascotView } from "../../ui/brand/MascotView";
import { Logo } from "../../ui/Logo";
import { useGround } from "../../ui/theme";
import { toast } from "../../ui/toast";
import { DialogRouter } from "./DialogRouter";
import type { OpenDialog, ShellView } from "./dialogs";
import { ALL_CAUGHT_UP, nextWithNews } from "./jumpToNews";
import { AccountMenu, BellMenu, Rail } from "./Rail";
import { shortcutOf } from "./shortcuts";
import { keyLabel, Sidebar } from "./Sidebar";
import { readSidebarWidth, storeSidebarWidth } from "./sidebarWidth";
import {
  ConversationView,
  DraftsPane,
  NotifyBanner,
  PreferencesDialog,
  ProfilePane,
  SavedPane,
  ScheduledPane,
  SearchPane,
  ShortcutsSheet,
  StatusDialog,
  ThreadPane,
  ThreadsPane,
  UpdatePill,
} from "./slots";
import { Spinner } from "../lists/Spinner";
import "./workspace.css";

export type WorkspaceLayoutProps = { onSwitch: () => void; onSignOut: () => unknown };

function TopBar({
  onSearch,
  searchField,
  onWhatsNew,
}: {
  onSearch: (q: string) => void;
  searchField: React.RefObject<HTMLInputElement | null>;
  onWhatsNew: () => void;
}) {
  const { state } = useChat();
  const [text, setText] = useState("");
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const q = text.trim();
    if (q !== "") onSearch(q);
  };
  return (
    <header className="bv-topbar">
      <div className="bv-topbar-brand">
        <Logo size="sm" />
        <span className="bv-product">Velmo</span>
      </div>
      <form className="bv-search" role="search" onSubmit={submit}>
        <SearchIcon aria-hidden="true" />
        <input
          ref={searchField}
          className="bv-search-field"
          type="search"
          placeholder={`Search ${state.workspace.name}`}
          aria-label={`Search ${state.workspace.name}`}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
        {text !== "" && (
          <button type="button" className="bv-search-clear" aria-label="Clear" onClick={() => setText("")}>
            <XIcon aria-hidden="true" />
          </button>
        )}
        <kbd className="bv-kbd">{keyLabel("F")}</kbd>
      </form>
      <div className="bv-topbar-end">
        <UpdatePill onWhatsNew={onWhatsNew} />
        <span className="hud-meta bv-connection" role="status" data-down={state.connected ? undefined : ""}>
          {state.connected ? "Online" : "Reconnecting"}
        </span>
      </div>
    </header>
  );
}

function OpenPane({ onSetStatus }: { onSetStatus: () => void }) {
  const { state } = useChat();
  const pane = state.pane;
  if (!pane) return null;
  switch (pane.kind) {
    case "thread":
      // One pane per thread: nothing of the last thread (its load error, its anchor) carries over.
      return <ThreadPane key={pane.id} parentId={pane.id} replyId={pane.reply} />;
    case "search":
      return <SearchPane key={pane.q} q={pane.q} />;
    case "saved":
      return <SavedPane />;
    case "threads":
      return <ThreadsPane />;
    case "drafts":
      return <DraftsPane />;
    case "scheduled":
      return <ScheduledPane />;
    case "profile":
      return <ProfilePane key={pane.userId} userId={pane.userId} onSetStatus={onSetStatus} />;
  }
}

/**
 * False until the layout's first frame is on the screen: the frame and the
 * sidebar come first; what fills the top bar and the rail, and the open
 * conversation, right after, in places kept for them. An animation frame
 * callback runs before its frame is drawn, so the first one drawn is over
 * when the second callback runs.
 */
function useAfterFirstFrame(): boolean {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (shown) return;
    const show = () => startTransition(() => setShown(true));
    if (typeof requestAnimationFrame !== "function") {
      const timer = setTimeout(show, 0);
      return () => clearTimeout(timer);
    }
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(show);
    });
    return () => cancelAnimationFrame(frame);
  }, [shown]);
  return shown;
}

/** The frame of an open workspace: top bar, rail, sidebar, main view, pane and dialogs. */
export function WorkspaceLayout({ onSwitch, onSignOut }: WorkspaceLayoutProps) {
  const restShown = useAfterFirstFrame();
  const { state, dispatch, prefsSaver } = useChat();
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [view, setView] = useState<ShellView>("home");
  const [prefsPane, setPrefsPane] = useState<PrefPaneKey | null | undefined>(undefined);
  const [statusOpen, setStatusOpen] = useState(false);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const [width, setWidth] = useState(readSidebarWidth);
  const [ground, setGround] = useGround();
  const lastReached = useRef<string | null>(null);
  const searchField = useRef<HTMLInputElement | null>(null);
  const latest = useRef(state);
  latest.current = state;

  const openConversation = useCallback((id: string) => dispatch({ type: "open", id }), [dispatch]);
  const openPrefs = useCallback((pane: PrefPaneKey | null = null) => setPrefsPane(pane), []);

  const changeWidth = (px: number) => {
    setWidth(px);
    storeSidebarWidth(px);
  };

  const changeView = (next: ShellView) => {
    setView(next);
  };

  const jump = useCallback(
    (direction: 1 | -1) => {
      const s = latest.current;
      const id = nextWithNews(s.channels, s.active, lastReached.current, direction);
      if (id === null) {
        toast.success(ALL_CAUGHT_UP);
        return;
      }
      lastReached.current = id;
      dispatch({ type: "open", id });
    },
    [dispatch],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const action = shortcutOf(e);
      if (!action) return;
      e.preventDefault();
      switch (action) {
        case "shortcuts":
          setShortcutsOpen(true);
          break;
        case "next":
          jump(1);
          break;
        case "previous":
          jump(-1);
          break;
        case "preferences":
          openPrefs();
          break;
        case "switcher":
          setDialog({ kind: "switch" });
          break;
        case "search":
          searchField.current?.focus();
          break;
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [jump, openPrefs]);

  const flipTheme = async () => {
    const next = ground === "dark" ? "light" : "dark";
    setGround(next);
    await prefsSaver.set({ appearance: { theme: next } });
  };

  const active = state.active !== null && own(state.channels, state.active) ? state.active : null;
  return (
    <div className="bv-shell" style={{ "--bv-sidebar-w": `${width}px` } as CSSProperties}>
      {restShown ? (
        <TopBar
          searchField={searchField}
          onSearch={(q) => dispatch({ type: "pane", pane: { kind: "search", q } })}
          onWhatsNew={() => openPrefs("updates")}
        />
      ) : (
        <header className="bv-topbar" />
      )}
      <NotifyBanner />
      <div className="bv-body">
        {restShown ? (
          <Rail
            view={view}
            onView={changeView}
            onDialog={setDialog}
            theme={ground}
            onTheme={() => void flipTheme()}
            bell={<BellMenu onSchedule={() => openPrefs("availability")} />}
            account={
              <AccountMenu
                onProfile={() => dispatch({ type: "pane", pane: { kind: "profile", userId: state.me } })}
                onStatus={() => setStatusOpen(true)}
                onPrefs={() => openPrefs()}
                onSwitch={onSwitch}
                onSignOut={onSignOut}
              />
            }
          />
        ) : (
          <nav className="bv-rail" aria-label="Views" />
        )}
        <Sidebar
          view={view}
          onOpen={openConversation}
          onDialog={setDialog}
          onPrefs={() => openPrefs()}
          onSwitch={onSwitch}
          width={width}
          onWidth={changeWidth}
          lastReached={lastReached.current}
        />
        <main className="bv-main" data-conversation={active ?? undefined}>
          {!restShown ? null : active ? (
            <ConversationView key={active} channelId={active} onDialog={setDialog} />
          ) : (
            <div className="bv-empty">
              <MascotView mood="shrug" className="bv-empty-mascot" />
              <p className="bv-empty-title">No conversation</p>
              <p className="bv-empty-text">Join a channel or start a DM.</p>
            </div>
          )}
        </main>
        <OpenPane onSetStatus={() => setStatusOpen(true)} />
      </div>
      <DialogRouter dialog={dialog} onClose={() => setDialog(null)} onOpen={openConversation} />
      <PreferencesDialog open={prefsPane !== undefined} start={prefsPane ?? undefined} onClose={() => setPrefsPane(undefined)} />
      <ShortcutsSheet open={shortcutsOpen} onOpenChange={setShortcutsOpen} />
      {statusOpen && <StatusDialog open onOpenChange={setStatusOpen} />}
    </div>
  );
}

/** Shown until the first load (or the last snapshot) is in. */
WorkspaceLayout.Loading = function Loading() {
  return (
    <div className="bv-shell bv-loading" aria-busy="true">
      <MascotView mood="dance" className="bv-empty-mascot" />
      <p className="bv-loading-text">
        <Spinner /> Syncing channels
      </p>
    </div>
  );
};
