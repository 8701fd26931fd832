import {
  ArrowLeftRightIcon,
  BookmarkIcon,
  ChevronDownIcon,
  ClockIcon,
  CompassIcon,
  MessagesSquareIcon,
  PencilLineIcon,
  PlusIcon,
  SearchIcon,
  SettingsIcon,
  SquarePenIcon,
  UsersIcon,
} from "lucide-react";
import type { ReactNode } from "react";
import { own } from "../../core/idMap";
import type { Channel } from "../../core/records";
import { unreadConversations } from "../../core/unreadConversations";
import { useChat } from "../../core/useChat";
import { useDraftList } from "../../core/useDraftList";
import { MascotView } from "../../ui/brand/MascotView";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../../ui/primitives/menu";
import { Hint } from "../../ui/primitives/overlays";
import { toast } from "../../ui/toast";
import { Avatar } from "../people/Avatar";
import { ConversationRow, rowView, unmuteConversation } from "./ConversationRow";
import type { OpenDialog, ShellView } from "./dialogs";
import { LoadMore } from "../lists/LoadMore";
import { failureMessage, openDm } from "../people/openDm";
import { modLabel, isMacPlatform } from "./shortcuts";
import { SidebarGrip } from "./SidebarGrip";
import { dmsView, sidebarLists } from "./sidebarLists";
import { SidebarSection } from "./SidebarSection";
import { ActivityList } from "./slots";
import { useSeenActivity } from "./useSeenActivity";
import type { Pane } from "../../core/chatState";
import { useCallback, useRef, useState } from "react";

export type SidebarProps = {
  view: ShellView;
  onOpen: (conversationId: string) => void;
  onDialog: (dialog: OpenDialog) => void;
  onPrefs: () => void;
  onSwitch: () => void;
  width: number;
  onWidth: (px: number) => void;
  /** The conversation last reached by the next-with-news shortcut. */
  lastReached: string | null;
};

/** A key label as this platform writes it: "⌘K" on a Mac, "Ctrl+K" elsewhere. */
export function keyLabel(key: string): string {
  return isMacPlatform() ? `${modLabel()}${key}` : `${modLabel()}+${key}`;
}

function TopRow({
  icon,
  label,
  count,
  countLabel,
  active,
  failed,
  onClick,
}: {
  icon: ReactNode;
  label: string;
  count?: number;
  countLabel?: string;
  active?: boolean;
  failed?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      className="bv-row bv-row-top"
      data-active={active ? "" : undefined}
      data-failed={failed ? "" : undefined}
      onClick={onClick}
    >
      <span className="bv-row-face">{icon}</span>
      <span className="bv-row-label">{label}</span>
      {count !== undefined && count > 0 && (
        <span className="bv-count bv-count-quiet" aria-label={countLabel}>
          {count}
        </span>
      )}
    </button>
  );
}

function NotesRow({ onOpen }: { onOpen: (id: string) => void }) {
  const { state, api, dispatch } = useChat();
  const me = own(state.people, state.me);
  const open = async () => {
    try {
      onOpen(await openDm(api, dispatch, [state.me]));
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not open it."));
    }
  };
  return (
    <button type="button" className="bv-row bv-row-notes" onClick={() => void open()}>
      <span className="bv-row-face">
        <Avatar person={me} name={me?.name || "You"} size={18} />
      </span>
      <span className="bv-row-label">
        {me?.name || "You"} <span className="bv-row-you">(you)</span>
      </span>
    </button>
  );
}

function Rows({ list, onOpen }: { list: Channel[]; onOpen: (id: string) => void }) {
  const { state, api, dispatch } = useChat();
  const latest = useRef(state);
  latest.current = state;
  const onUnmute = useCallback(
    (c: Channel, name: string) => void unmuteConversation({ api, dispatch, channels: () => latest.current.channels }, c, name),
    [api, dispatch],
  );
  return (
    <>
      {list.map((c) => (
        <ConversationRow key={c.id} c={c} view={rowView(c, state)} onOpen={onOpen} onUnmute={onUnmute} />
      ))}
    </>
  );
}

function WorkspaceMenu({ onDialog, onPrefs, onSwitch }: Pick<SidebarProps, "onDialog" | "onPrefs" | "onSwitch">) {
  const { state } = useChat();
  const crew = state.peopleTotal ?? Object.keys(state.people).length;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <button type="button" className="bv-ws-button">
          <span className="bv-ws-title">{state.workspace.name}</span>
          <ChevronDownIcon aria-hidden="true" />
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="start" className="bv-ws-menu">
        <DropdownMenuLabel>
          <span className="bv-ws-menu-name">{state.workspace.name}</span>
          <span className="bv-ws-menu-crew">
            {crew} crew · {state.online.size} online
          </span>
        </DropdownMenuLabel>
        <DropdownMenuItem onSelect={() => onDialog({ kind: "people" })}>
          <UsersIcon aria-hidden="true" />
          People
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={() => onDialog({ kind: "create" })}>
          <PlusIcon aria-hidden="true" />
          Create a channel
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={() => onDialog({ kind: "browse" })}>
          <CompassIcon aria-hidden="true" />
          Browse channels
        </DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={onPrefs}>
          <SettingsIcon aria-hidden="true" />
          Preferences
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={onSwitch}>
          <ArrowLeftRightIcon aria-hidden="true" />
          Switch workspace
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

function HomeView({ onOpen, onDialog }: Pick<SidebarProps, "onOpen" | "onDialog">) {
  const { state, dispatch, moreConversations } = useChat();
  const drafts = useDraftList();
  const lists = sidebarLists(state);
  const toggle = (kind: "saved" | "threads" | "drafts" | "scheduled") =>
    dispatch({ type: "pane", pane: state.pane?.kind === kind ? null : ({ kind } as Pane) });
  const threads = Object.values(state.channels).reduce(
    (sum, c) => sum + (!c.archived && (c.threadUnreadCount ?? 0) > 0 ? (c.threadUnreadCount as number) : 0),
    0,
  );
  const scheduled = state.scheduled ?? [];
  const people = state.peopleTotal ?? Object.keys(state.people).length;
  const dms = lists.dms.slice(0, lists.dmLimit);
  let n = 1;
  return (
    <>
      <div className="bv-group bv-top-rows">
        <TopRow
          icon={<BookmarkIcon aria-hidden="true" />}
          label="Saved"
          count={state.saved?.size ?? 0}
          active={state.pane?.kind === "saved"}
          onClick={() => toggle("saved")}
        />
        <TopRow
          icon={<MessagesSquareIcon aria-hidden="true" />}
          label="Threads"
          count={threads}
          countLabel={`${threads} new in threads`}
          active={state.pane?.kind === "threads"}
          onClick={() => toggle("threads")}
        />
        {drafts.length > 0 && (
          <TopRow
            icon={<PencilLineIcon aria-hidden="true" />}
            label="Drafts"
            count={drafts.length}
            active={state.pane?.kind === "drafts"}
            onClick={() => toggle("drafts")}
          />
        )}
        {scheduled.length > 0 && (
          <TopRow
            icon={<ClockIcon aria-hidden="true" />}
            label="Scheduled"
            count={scheduled.length}
            failed={scheduled.some((s) => s.failedAt)}
            active={state.pane?.kind === "scheduled"}
            onClick={() => toggle("scheduled")}
          />
        )}
        <TopRow icon={<UsersIcon aria-hidden="true" />} label="People" count={people} onClick={() => onDialog({ kind: "people" })} />
      </div>
      <SidebarSection n={n++} title="Starred">
        {lists.starred.length ? (
          <Rows list={lists.starred} onOpen={onOpen} />
        ) : (
          <p className="bv-hint">Star a conversation from its header to keep it here.</p>
        )}
      </SidebarSection>
      {lists.unreads.length > 0 && (
        <SidebarSection n={n++} title="Unreads">
          <Rows list={lists.unreads} onOpen={onOpen} />
        </SidebarSection>
      )}
      <SidebarSection
        n={n++}
        title="Channels"
        action={<SectionAdd label="Create a channel" onClick={() => onDialog({ kind: "create" })} />}
      >
        <Rows list={lists.channels} onOpen={onOpen} />
        {typeof state.cursors.channel === "string" && (
          <LoadMore key={state.cursors.channel} onMore={() => moreConversations("channel")} loading label="" />
        )}
        <button type="button" className="bv-row bv-row-subtle" onClick={() => onDialog({ kind: "browse" })}>
          <span className="bv-row-face">
            <CompassIcon aria-hidden="true" />
          </span>
          <span className="bv-row-label">Browse channels</span>
        </button>
      </SidebarSection>
      <SidebarSection
        n={n++}
        title="Direct messages"
        action={<SectionAdd label="New message" onClick={() => onDialog({ kind: "dm" })} />}
      >
        <Rows list={dms} onOpen={onOpen} />
        {lists.dms.length < lists.dmLimit && typeof state.cursors.dm === "string" && (
          <LoadMore key={state.cursors.dm} onMore={() => moreConversations("dm")} loading label="" />
        )}
        {!lists.hasNotes && <NotesRow onOpen={onOpen} />}
      </SidebarSection>
    </>
  );
}

function DmsView({ onOpen }: Pick<SidebarProps, "onOpen">) {
  const { state, moreConversations } = useChat();
  const lists = sidebarLists(state);
  return (
    <SidebarSection n={1} title="Direct messages">
      <Rows list={dmsView(state)} onOpen={onOpen} />
      {typeof state.cursors.dm === "string" && (
        <LoadMore key={state.cursors.dm} onMore={() => moreConversations("dm")} loading label="" />
      )}
      {!lists.hasNotes && <NotesRow onOpen={onOpen} />}
    </SidebarSection>
  );
}

function ActivityView({ onOpen, lastReached }: Pick<SidebarProps, "onOpen" | "lastReached">) {
  const { state } = useChat();
  useSeenActivity();
  const [unavailable, setUnavailable] = useState(ActivityList === null);
  let body: ReactNode;
  if (ActivityList !== null && !unavailable) {
    body = <ActivityList onOpen={onOpen} onUnavailable={() => setUnavailable(true)} />;
  } else {
    const news = unreadConversations(state.channels, lastReached);
    body = news.length ? (
      <Rows list={news} onOpen={onOpen} />
    ) : (
      <div className="bv-empty bv-empty-small">
        <MascotView mood="win" className="bv-empty-mascot" />
        <p>All caught up. Mentions and anything new will show up here.</p>
      </div>
    );
  }
  return (
    <SidebarSection n={1} title="Activity">
      {body}
    </SidebarSection>
  );
}

/** The conversation lists beside the rail. */
export function Sidebar({ view, onOpen, onDialog, onPrefs, onSwitch, width, onWidth, lastReached }: SidebarProps) {
  return (
    <aside className="bv-sidebar" aria-label="Conversations">
      <div className="bv-ws">
        <WorkspaceMenu onDialog={onDialog} onPrefs={onPrefs} onSwitch={onSwitch} />
        <Hint label="Preferences">
          <button type="button" className="bv-ws-action" aria-label="Preferences" onClick={onPrefs}>
            <SettingsIcon aria-hidden="true" />
          </button>
        </Hint>
        <Hint label="New message">
          <button type="button" className="bv-ws-action" aria-label="New message" onClick={() => onDialog({ kind: "dm" })}>
            <SquarePenIcon aria-hidden="true" />
          </button>
        </Hint>
      </div>
      <button type="button" className="bv-find" onClick={() => onDialog({ kind: "switch" })}>
        <SearchIcon aria-hidden="true" />
        <span className="bv-find-text">Find a conversation…</span>
        <kbd className="bv-kbd">{keyLabel("K")}</kbd>
      </button>
      <div className="bv-sidebar-lists">
        {view === "home" && <HomeView onOpen={onOpen} onDialog={onDialog} />}
        {view === "dms" && <DmsView onOpen={onOpen} />}
        {view === "activity" && <ActivityView onOpen={onOpen} lastReached={lastReached} />}
      </div>
      <SidebarGrip width={width} onWidth={onWidth} />
    </aside>
  );
}

/** A section's "+" button with its hint. */
function SectionAdd({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <Hint label={label}>
      <button type="button" className="bv-section-action" aria-label={label} onClick={onClick}>
        <PlusIcon aria-hidden="true" />
      </button>
    </Hint>
  );
}
