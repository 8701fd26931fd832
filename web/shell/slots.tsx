// The views that other parts of the client bring into the workspace layout.
// Each has its final props here; until its own module lands it is a plain
// stand-in, and filling it means replacing its one definition below with a
// re-export (for example `export { ShortcutsSheet } from "../prefs/ShortcutsSheet";`).

import { XIcon } from "lucide-react";
import { useEffect, type ComponentType, type ReactNode } from "react";
import { conversationName } from "../conversation/markup/formats";
import { own } from "../core/idMap";
import type { Person } from "../core/records";
import { useChat } from "../core/useChat";
import { Button } from "../ui/primitives/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../ui/primitives/dialog";
import { MascotView } from "../ui/brand/MascotView";
import type { PrefPaneKey } from "../prefs/preferences";

export type OpenConversation = (conversationId: string) => void;

// ---- the main view and the panes ---------------------------------------------------------

/** The active conversation (made anew for each). */
export function ConversationView({ channelId }: { channelId: string }) {
  const { state, api, dispatch } = useChat();
  const fresh = state.fresh.has(channelId);
  // Its latest page, as the message list will load it: replies and reads rely on loaded messages.
  useEffect(() => {
    if (fresh) return;
    let current = true;
    const asked = Date.now();
    api.messages(channelId).then(
      (page) => {
        if (!current) return;
        const messages = Array.isArray(page?.messages) ? page.messages : [];
        dispatch({ type: "page", channelId, messages, hasMore: page?.hasMore === true, older: false, asked });
      },
      () => {},
    );
    return () => {
      current = false;
    };
    // Once per conversation shown; a page that lands makes it fresh.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [channelId]);
  const c = own(state.channels, channelId);
  const name = c ? conversationName(c, state.me, state.people) : channelId;
  return (
    <section className="bv-conv" aria-label={name}>
      <header className="bv-conv-head">
        <h2 className="bv-conv-name">{c?.kind === "channel" ? `#${name}` : name}</h2>
        {c?.topic && <p className="bv-conv-topic">{c.topic}</p>}
      </header>
      <div className="bv-conv-body">
        <MascotView mood="search" className="bv-empty-mascot" />
      </div>
    </section>
  );
}

function PaneStandIn({ title, children }: { title: string; children?: ReactNode }) {
  const { dispatch } = useChat();
  return (
    <aside className="bv-pane" aria-label={title}>
      <header className="bv-pane-head">
        <span className="bv-pane-title">{title}</span>
        <Button variant="ghost" size="icon-sm" aria-label="Close" onClick={() => dispatch({ type: "pane", pane: null })}>
          <XIcon aria-hidden="true" />
        </Button>
      </header>
      <div className="bv-pane-body">{children}</div>
    </aside>
  );
}

export function ThreadPane(_: { parentId: string; replyId?: string }) {
  return <PaneStandIn title="Thread" />;
}

/** Made anew for each query. */
export function SearchPane({ q }: { q: string }) {
  return <PaneStandIn title="Search">{q}</PaneStandIn>;
}

export function SavedPane() {
  return <PaneStandIn title="Saved" />;
}

export function ThreadsPane() {
  return <PaneStandIn title="Threads" />;
}

export function DraftsPane() {
  return <PaneStandIn title="Drafts" />;
}

export function ScheduledPane() {
  return <PaneStandIn title="Scheduled" />;
}

/** Made anew for each user; its "Set a status" asks the layout for the status dialog. */
export function ProfilePane({ userId }: { userId: string; onSetStatus: () => void }) {
  const { state } = useChat();
  return <PaneStandIn title="Profile">{own(state.people, userId)?.name ?? "Someone"}</PaneStandIn>;
}

/** The activity list of the Activity view; null until it exists, so the view shows its fallback. */
export const ActivityList: ComponentType<{ onOpen: OpenConversation; onUnavailable: () => void }> | null = null;

// ---- dialogs ---------------------------------------------------------------------------------

function DialogStandIn({ title }: { title: string }) {
  return (
    <DialogHeader>
      <DialogTitle>{title}</DialogTitle>
      <DialogDescription>Coming with the next version.</DialogDescription>
    </DialogHeader>
  );
}

export type DialogViewProps = { onClose: () => void; onOpen: OpenConversation };

export function NewChannelDialog(_: DialogViewProps) {
  return <DialogStandIn title="Create a channel" />;
}

export function ChannelBrowser(_: DialogViewProps) {
  return <DialogStandIn title="Browse channels" />;
}

export function NewMessageDialog(_: DialogViewProps) {
  return <DialogStandIn title="New message" />;
}

export function DirectoryDialog(_: DialogViewProps) {
  return <DialogStandIn title="People" />;
}

export function ConversationDetails(_: DialogViewProps & { channelId: string; start?: "add" | "leave" }) {
  return <DialogStandIn title="Details" />;
}

export function VelmoDialog(_: { channelId: string; onClose: () => void }) {
  return <DialogStandIn title="Start a velmo" />;
}

type SheetProps = { open: boolean; onOpenChange: (open: boolean) => void };

function SheetStandIn({ open, onOpenChange, title }: SheetProps & { title: string }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogStandIn title={title} />
      </DialogContent>
    </Dialog>
  );
}

export function PreferencesDialog(props: SheetProps & { pane?: PrefPaneKey | null }) {
  return <SheetStandIn {...props} title="Preferences" />;
}

export function StatusDialog(props: SheetProps) {
  return <SheetStandIn {...props} title="Set a status" />;
}

export function ShortcutsSheet(props: SheetProps) {
  return <SheetStandIn {...props} title="Keyboard shortcuts" />;
}

// ---- bars and badges ----------------------------------------------------------------------------

/** The line under the top bar that asks for the permission to notify. */
export function NotifyBanner() {
  return null;
}

/** The update control of the top bar; its "What's new" opens Preferences at Updates. */
export function UpdatePill(_: { onWhatsNew: () => void }) {
  return null;
}

/** A person's custom status beside a name. */
export function StatusBadge(_: { person: Person | null | undefined; size?: number }) {
  return null;
}

/** The own presence over the account button's avatar. */
export function StatusCorner({ children }: { online: boolean; away: boolean; children: ReactNode }) {
  return <>{children}</>;
}
