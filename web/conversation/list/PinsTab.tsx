import { FileIcon, LoaderCircleIcon } from "lucide-react";
import { useCallback } from "react";
import { own } from "../../core/idMap";
import type { CallPayload, Message } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Avatar } from "../../shell/people/Avatar";
import { failureMessage } from "../../shell/people/openDm";
import { MascotView } from "../../ui/brand/MascotView";
import { Button } from "../../ui/primitives/button";
import { toast } from "../../ui/toast";
import { displayName, formatSize, relativeTime } from "../markup/formats";
import { renderMessageText } from "../markup/render";
import { useTabData } from "../useTabData";

export type PinsData = { data: Message[] | undefined; error: string | null };

/** The conversation's pinned messages, reloaded as its messages change. */
export function usePins(channelId: string): PinsData {
  const { api } = useChat();
  const fetch = useCallback((id: string) => api.pins(id), [api]);
  return useTabData(channelId, fetch);
}

export function PinsTab({ pins, onJump }: { channelId: string; pins: PinsData; onJump: (messageId: string) => void }) {
  const { state, api, dispatch } = useChat();
  const nameOf = (userId: string, fallback: string) => {
    const p = own(state.people, userId);
    return p ? displayName(p.name) : fallback;
  };
  const unpin = (m: Message) =>
    api.pin(m.id, false).then(
      () => toast.saved("Unpinned"),
      (failure: unknown) => toast.error(failureMessage(failure, "Could not unpin it.")),
    );

  if (pins.error && !pins.data) return <p className="bv-tab-error">{pins.error}</p>;
  if (!pins.data) {
    return (
      <p className="bv-tab-loading">
        <LoaderCircleIcon className="bv-spin" aria-hidden="true" /> Loading
      </p>
    );
  }
  if (pins.data.length === 0) {
    return (
      <div className="bv-tab-empty">
        <MascotView mood="shrug" className="bv-empty-mascot" />
        <p className="bv-empty-title">Nothing pinned</p>
        <p className="bv-empty-text">Pin a message from its menu to keep it here, at the top of everybody's mind.</p>
      </div>
    );
  }
  return (
    <ul className="bv-pins">
      {pins.data.map((m) => (
        <li key={m.id} className="bv-pin">
          <div className="bv-pin-head">
            <Avatar person={own(state.people, m.senderId)} name={m.sender?.name} size={22} />
            <b>{nameOf(m.senderId, displayName(m.sender?.name ?? "Someone"))}</b>
            <span className="bv-pin-when">{relativeTime(m.createdAt)}</span>
            <Button variant="ghost" size="xs" onClick={() => onJump(m.threadId ?? m.id)}>
              View
            </Button>
            <Button variant="ghost" size="xs" onClick={() => void unpin(m)}>
              Unpin
            </Button>
          </div>
          <div className="bv-pin-text">
            {renderMessageText(m.body, {
              me: state.me,
              people: state.people,
              channels: state.channels,
              onChannel: (id) => dispatch({ type: "open", id }),
            })}
            {m.kind === "call" && m.payload && <span>📞 {(m.payload as CallPayload).title}</span>}
            {m.file && (
              <span className="bv-pin-file">
                <FileIcon aria-hidden="true" /> {m.file.name} {formatSize(m.file.size)}
              </span>
            )}
          </div>
          {m.pinned && (
            <p className="bv-pin-by">
              Pinned by {m.pinned.by === state.me ? "you" : nameOf(m.pinned.by, "someone")} · {relativeTime(m.pinned.at)}
            </p>
          )}
        </li>
      ))}
    </ul>
  );
}
