// The views that other parts of the client bring into the workspace layout,
// in one place so the layout names each by its role, not by its module.

import type { ComponentType } from "react";
import { useChat } from "../../core/useChat";
import { own } from "../../core/idMap";
import { ChannelDetailsDialog } from "../channels/ChannelDetailsDialog";
import { ActivityList as ActivityListView } from "../panes/ActivityList";
import type { DialogViewProps, OpenConversation } from "./dialogs";

export type { DialogViewProps, OpenConversation };

// ---- the main view and the panes ---------------------------------------------------------

/** The active conversation (made anew for each). */
export { ConversationView } from "../../conversation/list/ConversationView";

export { ThreadPane } from "../../conversation/thread/ThreadPane";

/** Made anew for each query. */
export { SearchPane } from "../panes/SearchPane";
export { SavedPane } from "../panes/SavedPane";
export { ThreadsPane } from "../panes/ThreadsPane";
export { DraftsPane } from "../panes/DraftsPane";
export { ScheduledPane } from "../panes/ScheduledPane";

export { ProfilePane } from "../people/ProfilePane";

/** The activity list of the Activity view; null would make the view show its fallback. */
export const ActivityList: ComponentType<{ onOpen: OpenConversation; onUnavailable: () => void }> | null = ActivityListView;

// ---- dialogs ---------------------------------------------------------------------------------

export { NewChannelDialog } from "../channels/NewChannelDialog";

export { BrowseDialog as ChannelBrowser } from "../channels/BrowseDialog";

export { NewMessageDialog } from "../channels/NewMessageDialog";

export { DirectoryDialog } from "../people/DirectoryDialog";

/** The details of a conversation the store knows. */
export function ConversationDetails({ channelId, start, onClose }: DialogViewProps & { channelId: string; start?: "add" | "leave" }) {
  const { state } = useChat();
  const channel = own(state.channels, channelId);
  return channel ? <ChannelDetailsDialog channel={channel} start={start} onClose={onClose} /> : null;
}

export { VelmoDialog } from "../velmo/VelmoDialog";

export { PreferencesDialog } from "../../prefs/PreferencesDialog";

export { StatusDialog } from "../../prefs/StatusDialog";

export { ShortcutsSheet } from "../../prefs/ShortcutsSheet";

// ---- bars and badges ----------------------------------------------------------------------------

/** The line under the top bar that asks for the permission to notify. */
export { NotifyBanner } from "../../prefs/NotifyBanner";

/** The update control of the top bar; its "What's new" opens Preferences at Updates. */
export { UpdatePill } from "../../prefs/UpdatePill";

/** A person's custom status beside a name, and the own one on the account button's avatar. */
export { StatusBadge, StatusCorner } from "../../prefs/StatusViews";
