// A test page for the end-to-end checks that only the real web view can
// make: a ChatSocket dialling the service from the app's own origin, and
// the local cache surviving a restart. Built on its own and put into the
// running app page by the test; never part of the program's assets.

import { createApiClient } from "../apiClient";
import type { ChatAction } from "../chatActions";
import { ChatSocket } from "../chatSocket";
import { LocalCache } from "../localCache";
import { Outbox } from "../outbox";

declare global {
  interface Window {
    velmoChatCheck?: typeof check;
  }
}

let socket: ChatSocket | null = null;
const seen = { statuses: [] as boolean[], frames: [] as string[], reconnects: 0, refused: [] as string[] };
const actions: ChatAction[] = [];
const outbox = new Outbox();

const check = {
  /** Opens the stream of a workspace and records what it reports. */
  connect(workspaceId: string): void {
    socket?.close();
    socket = new ChatSocket(createApiClient(workspaceId));
    socket.onStatus((usable) => seen.statuses.push(usable));
    socket.on((frame) => seen.frames.push(frame.type));
    socket.onReconnect = () => (seen.reconnects += 1);
    socket.onRefused = (reason) => seen.refused.push(reason);
    socket.connect();
  },
  close(): void {
    socket?.close();
    socket = null;
  },
  seen: () => seen,

  /** Binds an outbox to a user's workspace cache and sends a text. */
  async send(userId: string, workspaceId: string, channelId: string, body: string): Promise<string> {
    const cache = new LocalCache(userId, workspaceId);
    outbox.bind({ api: createApiClient(workspaceId), dispatch: (a) => actions.push(a), cache });
    return outbox.send({ channelId, body, me: { userId, name: userId, image: null } });
  },
  /** Binds the outbox only: what the cache kept is restored and sent. */
  resume(userId: string, workspaceId: string): void {
    const cache = new LocalCache(userId, workspaceId);
    outbox.bind({ api: createApiClient(workspaceId), dispatch: (a) => actions.push(a), cache });
  },
  /** The upserts the outbox dispatched: messages the service stored. */
  delivered: () => actions.flatMap((a) => (a.type === "upsert" ? [{ id: a.message.id, clientId: a.message.clientId }] : [])),
  saveDrafts: (userId: string, workspaceId: string, drafts: Record<string, string>) =>
    new LocalCache(userId, workspaceId).saveDrafts(drafts),
  async stored(userId: string, workspaceId: string) {
    const cache = new LocalCache(userId, workspaceId);
    return { outbox: (await cache.outbox()) ?? null, drafts: (await cache.drafts()) ?? null };
  },
};

window.velmoChatCheck = check;
