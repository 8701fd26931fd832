// The composer against the service, on a page of its own: the drafts, the
// outbox and the upload queue bound to the workspace's local cache, the
// realtime stream for typing and arriving messages, plain rows for what was
// sent and for the uploads, and two conversations to switch between. The
// chat root and the message list do all this in the app; here the least of
// it is wired by hand so the composer can be watched in the real web view.
import { PrefsSaver } from "../../../prefs/prefsSaver";
import { useEffect, useMemo, useReducer, useState, type ReactNode } from "react";
import { createApiClient } from "../../../core/apiClient";
import { Chat, type ChatContextValue } from "../../../core/chatContext";
import { chatReducer } from "../../../core/chatReducer";
import { initialChatState } from "../../../core/chatState";
import { ChatSocket } from "../../../core/chatSocket";
import { drafts } from "../../../core/drafts";
import { own } from "../../../core/idMap";
import { LocalCache } from "../../../core/localCache";
import { outbox } from "../../../core/outbox";
import type { Message, Person } from "../../../core/records";
import { scopeKey } from "../../../core/scopeKey";
import { UploadQueue, uploadPercent, type UploadItem } from "../../../core/uploadQueue";
import { ToastHost } from "../../../ui/toast";
import { formatSize } from "../../markup/formats";
import { renderMessageText } from "../../markup/render";
import { Composer, type DroppedFiles } from "../Composer";
import "./composer-page.css";

const CHANNELS = [
  { id: "c-general", name: "general" },
  { id: "c-design", name: "design" },
];
const TYPING_KEPT_MS = 5_000;

type Props = { workspaceId: string; me: string; start: string };

export function ComposerPage({ workspaceId, me, start }: Props) {
  const api = useMemo(() => createApiClient(workspaceId), [workspaceId]);
  const cache = useMemo(() => new LocalCache(me, workspaceId), [me, workspaceId]);
  const socket = useMemo(() => new ChatSocket(api), [api]);
  const [state, dispatch] = useReducer(chatReducer, null, () =>
    initialChatState(me, { id: workspaceId, name: workspaceId, slug: workspaceId, role: "member" }),
  );
  const [channelId, setChannelId] = useState(start);
  const [dropped, setDropped] = useState<DroppedFiles | null>(null);
  const [sample, setSample] = useState<{ sha256: string; name: string } | null>(null);

  useEffect(() => {
    drafts.bind(cache);
    outbox.bind({ api, dispatch, cache });
    UploadQueue.onLand((message) => dispatch({ type: "upsert", message }));
    api.peoplePage({ limit: 200 }).then((page) => dispatch({ type: "people", people: page.items }), () => {});
    const timers = new Set<ReturnType<typeof setTimeout>>();
    const off = socket.on((frame) => {
      if (frame.type === "chat.message") {
        const message = frame.message as Message;
        if (message.senderId === me && message.file && UploadQueue.defer(message)) return;
        dispatch({ type: "upsert", message });
      } else if (frame.type === "chat.typing" && typeof frame.userId === "string") {
        const key = scopeKey(String(frame.channelId), (frame.threadId as string | null) ?? null);
        const userId = frame.userId;
        dispatch({ type: "typing", key, userId, name: String(frame.name) });
        const timer = setTimeout(() => {
          timers.delete(timer);
          dispatch({ type: "typingDone", key, userId });
        }, TYPING_KEPT_MS);
        timers.add(timer);
      }
    });
    socket.connect();
    return () => {
      off();
      socket.close();
      for (const timer of timers) clearTimeout(timer);
      UploadQueue.onLand(null);
      outbox.unbind();
      drafts.unbind();
    };
  }, [api, cache, socket, me]);

  useEffect(() => {
    const asked = Date.now();
    api.messages(channelId).then(
      (page) => dispatch({ type: "page", channelId, messages: page.messages, hasMore: page.hasMore, older: false, asked }),
      () => {},
    );
  }, [api, channelId]);

  const chat: ChatContextValue = {
    state,
    dispatch,
    api,
    socket,
    cache,
    moreConversations: () => {},
    openMessage: () => {},
    markRead: () => {},
    markThreadRead: () => {},
    prefsSaver: new PrefsSaver({ api, getState: () => state, dispatch }),
  };

  /** A large file of random bytes and a small PNG, as a drop on the conversation would bring them. */
  const attachSamples = async () => {
    const big = new Uint8Array(30 * 1024 * 1024);
    for (let at = 0; at < big.length; at += 65_536) crypto.getRandomValues(big.subarray(at, at + 65_536));
    const digest = await crypto.subtle.digest("SHA-256", big);
    const hex = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
    const png = await new Promise<Blob>((resolve) => {
      const canvas = document.createElement("canvas");
      canvas.width = 32;
      canvas.height = 32;
      const g = canvas.getContext("2d")!;
      g.fillStyle = "#1a7f6b";
      g.fillRect(0, 0, 32, 32);
      canvas.toBlob((blob) => resolve(blob!), "image/png");
    });
    setSample({ sha256: hex, name: "soundings.zip" });
    setDropped({
      files: [new File([big], "soundings.zip", { type: "application/zip" }), new File([png], "figure.png", { type: "image/png" })],
    });
  };

  const messages = (own(state.messages, channelId) ?? []).concat(state.pending.filter((m) => m.channelId === channelId));
  const name = CHANNELS.find((c) => c.id === channelId)?.name ?? channelId;

  return (
    <Chat.Provider value={chat}>
      <div className="bv-cp-page">
        <nav className="bv-cp-nav" aria-label="Conversations">
          {CHANNELS.map((c) => (
            <button key={c.id} type="button" aria-current={c.id === channelId ? "page" : undefined} onClick={() => setChannelId(c.id)}>
              #{c.name}
            </button>
          ))}
          <button type="button" className="bv-cp-samples" onClick={() => void attachSamples()} data-sha256={sample?.sha256}>
            Attach sample files
          </button>
        </nav>
        <section className="bv-conv" aria-label={"#" + name}>
          <UploadRows scope={scopeKey(channelId, null)} />
          <ol className="bv-messages">
            {messages.map((m) => (
              <MessageLine key={m.id} message={m} me={me} people={state.people} />
            ))}
          </ol>
          <Composer key="composer" channelId={channelId} threadId={null} placeholder={"Message #" + name} dropped={dropped} />
        </section>
      </div>
      <ToastHost />
    </Chat.Provider>
  );
}

function MessageLine({ message, me, people }: { message: Message; me: string; people: Readonly<Record<string, Person>> }) {
  const body: ReactNode[] = renderMessageText(message.body, { me, people, channels: {} });
  return (
    <li className="bv-cp-message" data-message-id={message.id} data-pending={message.pending ?? undefined}>
      <b>{message.sender?.name ?? message.senderId}</b>
      {message.pending && <span className="bv-cp-pending">{message.pending}</span>}
      <div className="bv-cp-body">{body}</div>
      {message.file && (
        <div className="bv-cp-file" data-file-url={message.file.url}>
          {message.file.name} · {formatSize(message.file.size)}
        </div>
      )}
    </li>
  );
}

/** The upload queue's items of a scope, with their progress and a Cancel while it can still stop. */
function UploadRows({ scope }: { scope: string }) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => UploadQueue.subscribe(redraw), []);
  const items = UploadQueue.in(scope);
  if (items.length === 0) return null;
  return (
    <section className="bv-uploads" aria-label="Uploads" aria-live="polite">
      {items.map((item) => (
        <div key={item.id} className="bv-cp-upload" data-upload={item.file.name} data-phase={item.phase}>
          <span className="bv-cp-upload-name">{item.file.name}</span>
          <progress max={100} value={uploadPercent(item, performance.now())} aria-label={"Uploading " + item.file.name} />
          <span className="bv-cp-upload-status">{statusOf(item)}</span>
          {(item.phase === "reading" || item.phase === "sending") && (
            <button type="button" onClick={() => UploadQueue.cancel(item.id)}>
              Cancel
            </button>
          )}
        </div>
      ))}
    </section>
  );
}

function statusOf(item: UploadItem): string {
  switch (item.phase) {
    case "reading":
      return "Getting it ready…";
    case "sending":
      return "Sending · " + formatSize(item.sent) + " of " + formatSize(item.total);
    case "saving":
      return "Saving to the workspace…";
    case "done":
      return "Uploaded";
    case "failed":
      return item.error ?? "The upload failed.";
  }
}
