import { BellOffIcon, HashIcon, LockIcon, MessagesSquareIcon, PencilLineIcon, VideoIcon } from "lucide-react";
import { conversationName } from "../conversation/markup/formats";
import type { ChatState } from "../core/chatState";
import { own } from "../core/idMap";
import type { Channel, ChannelVelmo } from "../core/records";
import { useChat } from "../core/useChat";
import { useHasDraft } from "../core/useHasDraft";
import { Hint } from "../ui/primitives/overlays";
import { toast } from "../ui/toast";
import { Avatar } from "./Avatar";
import { failureMessage } from "./openDm";
import { StatusBadge } from "./slots";
import { useLiveVelmo } from "./useLiveVelmo";

/** Whether anybody but the user types in the conversation or one of its threads. */
export function someoneTyping(state: Pick<ChatState, "typing" | "me">, channelId: string): boolean {
  const prefix = `${channelId}:`;
  for (const [key, who] of Object.entries(state.typing)) {
    if (key.startsWith(prefix) && Object.keys(who).some((id) => id !== state.me)) return true;
  }
  return false;
}

/** "you", the starter's name, or "someone". */
export function velmoStarter(velmo: ChannelVelmo, state: Pick<ChatState, "me" | "people">): string {
  if (velmo.by === state.me) return "you";
  return own(state.people, velmo.by)?.name || "someone";
}

export function threadRepliesLabel(n: number): string {
  return `${n} new ${n === 1 ? "reply" : "replies"} in threads`;
}

function RowIcon({ c, state }: { c: Channel; state: ChatState }) {
  if (c.kind === "dm") {
    const others = (c.memberIds ?? []).filter((id) => id !== state.me);
    if (others.length > 1) return <span className="bv-row-group">{others.length}</span>;
    const other = others[0] ?? state.me;
    const person = own(state.people, other);
    return <Avatar person={person} name={person?.name ?? "Someone"} size={18} online={state.online.has(other)} />;
  }
  return c.isPrivate ? <LockIcon aria-hidden="true" className="bv-row-icon" /> : <HashIcon aria-hidden="true" className="bv-row-icon" />;
}

/** One conversation in the sidebar. */
export function ConversationRow({ c, onOpen }: { c: Channel; onOpen: () => void }) {
  const { state, api, dispatch } = useChat();
  const active = state.active === c.id;
  const name = conversationName(c, state.me, state.people);
  const typing = someoneTyping(state, c.id);
  const velmo = useLiveVelmo(c.velmo);
  const hasDraft = useHasDraft(c.id);
  const others = c.kind === "dm" ? (c.memberIds ?? []).filter((id) => id !== state.me) : [];
  const threads = c.threadUnreadCount ?? 0;

  const unmute = async () => {
    try {
      await api.channelNotifications(c.id, { muted: false });
      const now = own(state.channels, c.id) ?? c;
      dispatch({ type: "conversations", channels: [{ ...now, muted: false }] });
      toast.success(`${name} unmuted`);
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not unmute it."));
    }
  };

  let velmoMark = null;
  if (velmo) {
    const by = velmoStarter(velmo, state);
    velmoMark = (
      <Hint label={`Velmo on now · started by ${by} · ${velmo.invited.length} invited`}>
        <span className="bv-row-velmo" role="img" aria-label={`Velmo on now, started by ${by}`}>
          <VideoIcon aria-hidden="true" />
        </span>
      </Hint>
    );
  }

  return (
    <div
      className="bv-row"
      data-conversation={c.id}
      data-active={active ? "" : undefined}
      data-unread={c.unreadCount > 0 && !active && !c.muted ? "" : undefined}
      data-muted={c.muted ? "" : undefined}
    >
      <button type="button" className="bv-row-main" onClick={onOpen} aria-current={active ? "page" : undefined}>
        <span className="bv-row-face">
          <RowIcon c={c} state={state} />
        </span>
        <span className="bv-row-label">{name}</span>
        {others.length === 1 && <StatusBadge person={own(state.people, others[0])} size={28} />}
        {typing && (
          <span className="bv-row-typing" role="img" aria-label="Someone is typing">
            <i />
            <i />
            <i />
          </span>
        )}
        {velmoMark}
        {hasDraft && !active && !typing && (
          <span className="bv-row-draft" role="img" aria-label="Draft">
            <PencilLineIcon aria-hidden="true" />
          </span>
        )}
        {c.mentionCount > 0 && !active && !c.muted && <span className="bv-count">{c.mentionCount}</span>}
        {threads > 0 && (
          <span className="bv-row-threads" aria-label={threadRepliesLabel(threads)}>
            <MessagesSquareIcon aria-hidden="true" />
            {threads}
          </span>
        )}
      </button>
      {c.muted && (
        <Hint label="Unmute">
          <button type="button" className="bv-row-unmute" aria-label={`Unmute ${name}`} onClick={() => void unmute()}>
            <BellOffIcon aria-hidden="true" />
          </button>
        </Hint>
      )}
    </div>
  );
}
