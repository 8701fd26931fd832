import { useLayoutEffect, useMemo, useState, useSyncExternalStore } from "react";
import { createApiClient } from "../../core/apiClient";
import { Chat, Row, type ChatContextValue, type RowContextValue } from "../../core/chatContext";
import { ChatSession, type AccessReason } from "../../core/chatSession";
import { initialChatState } from "../../core/chatState";
import { ChatStore } from "../../core/chatStore";
import { ChatSocket } from "../../core/chatSocket";
import { LocalCache } from "../../core/localCache";
import type { User, Workspace } from "../../core/records";
import { rowSource } from "../../core/rowSource";
import { PrefsSaver } from "../../prefs/prefsSaver";
import { HudScreen } from "../../ui/HudScreen";
import { AccessScreen } from "../signin/AccessScreen";
import { chatNotices } from "./chatNotices";
import { chatPage } from "./chatPage";
import { WorkspaceLayout } from "../layout/WorkspaceLayout";

export type ChatRootProps = {
  user: User;
  workspace: Workspace;
  onSwitch: () => void;
  onSignOut: () => unknown;
};

/** Everything one open workspace owns, made once per mount. */
function openWorkspace(user: User, workspace: Workspace) {
  const api = createApiClient(workspace.id);
  const cache = new LocalCache(user.id, workspace.id);
  const socket = new ChatSocket(api);
  const store = new ChatStore(initialChatState(user.id, workspace));
  const prefsSaver = new PrefsSaver({ api, getState: store.getState, dispatch: store.dispatch });
  const session = new ChatSession({ user, workspace, api, cache, socket, store, page: chatPage(api, cache, store.dispatch), notices: chatNotices });
  const row: RowContextValue = {
    source: rowSource(store.getState, (listener) => store.subscribe(listener)),
    dispatch: store.dispatch,
    api,
    socket,
    cache,
    openMessage: session.openMessage,
    openMessageLink: session.openMessageLink,
  };
  return { api, cache, socket, store, session, prefsSaver, row };
}

/** One workspace brought to life; AppRoot mounts it anew for every workspace. */
export function ChatRoot({ user, workspace, onSwitch, onSignOut }: ChatRootProps) {
  const [open] = useState(() => openWorkspace(user, workspace));
  const { api, cache, socket, store, session, prefsSaver, row } = open;
  const state = useSyncExternalStore(store.subscribe, store.getState);
  const [loaded, setLoaded] = useState(false);
  const [reason, setReason] = useState<AccessReason | null>(null);

  // Before the first paint: a snapshot read ahead shows in place of the loading view.
  useLayoutEffect(() => {
    session.start({ onLoaded: () => setLoaded(true), onReason: setReason });
    return () => session.stop();
  }, [session]);

  const chat = useMemo<ChatContextValue>(
    () => ({
      state,
      dispatch: store.dispatch,
      api,
      socket,
      cache,
      moreConversations: session.moreConversations,
      openMessage: session.openMessage,
      markRead: session.markRead,
      markThreadRead: session.markThreadRead,
      prefsSaver,
    }),
    [state, store, api, socket, cache, session, prefsSaver],
  );
  if (reason) {
    return (
      <AccessScreen reason={reason} workspace={workspace} onSwitch={onSwitch} onSignOut={onSignOut} onRetry={() => session.retry()} />
    );
  }
  return (
    <Chat.Provider value={chat}>
      <Row.Provider value={row}>
        <HudScreen className="bv-app" data-workspace={workspace.id}>
          {loaded ? <WorkspaceLayout onSwitch={onSwitch} onSignOut={onSignOut} /> : <WorkspaceLayout.Loading />}
        </HudScreen>
      </Row.Provider>
    </Chat.Provider>
  );
}
