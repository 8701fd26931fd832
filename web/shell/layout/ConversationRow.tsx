import { memo } from "react";
import { BellOffIcon, HashIcon, LockIcon, MessagesSquareIcon, PencilLineIcon, VideoIcon } from "lucide-react";
import { conversationName } from "../../conversation/markup/formats";
import type { ChatState } from "../../core/chatState";
import { own } from "../../core/idMap";
import type { ApiClient } from "../../core/apiClient";
import type { ChatDispatch } from "../../core/chatActions";
import type { Channel, ChannelVelmo, Person } from "../../core/records";
import { useHasDraft } from "../../core/useHasDraft";
import { Hint } from "../../ui/primitives/overlays";
import { toast } from "../../ui/toast";
import { Avatar } from "../people/Avatar";
import { failureMessage } from "../people/openDm";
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

/** What a row shows of the rest of the workspace, worked out by the list: unchanged rows are not rendered again. */
export type RowView = {
  active: boolean;
  name: string;
  typing: boolean;
  /** A one-to-one direct message: the other person (or the user, for notes to self) and whether they are online. */
  face: { person: Person | undefined; online: boolean } | null;
  /** A group: how many others are in it. */
  group: number;
  /** A one-to-one direct message shows the other person's status beside the name. */
  status: boolean;
  statusPerson: Person | undefined;
  velmoBy: string;
};

/** The row's view of the state. */
export function rowView(c: Channel, state: Pick<ChatState, "active" | "me" | "people" | "online" | "typing">): RowView {
  const others = c.kind === "dm" ? (c.memberIds ?? []).filter((id) => id !== state.me) : [];
  const single = c.kind === "dm" && others.length <= 1 ? (others[0] ?? state.me) : null;
  return {
    active: state.active === c.id,
    name: conversationName(c, state.me, state.people),
    typing: someoneTyping(state, c.id),
    face: single === null ? null : { person: own(state.people, single), online: state.online.has(single) },
    group: others.length > 1 ? others.length : 0,
    status: others.length === 1,
    statusPerson: others.length === 1 ? own(state.people, others[0]) : undefined,
    velmoBy: c.velmo ? velmoStarter(c.velmo, state) : "",
  };
}

const sameView = (a: RowView, b: RowView) =>
  a.active === b.active &&
  a.name === b.name &&
  a.typing === b.typing &&
  a.group === b.group &&
  a.status === b.status &&
  a.statusPerson === b.statusPerson &&
  a.velmoBy === b.velmoBy &&
  a.face?.person === b.face?.person &&
  a.face?.online === b.face?.online;

type ConversationRowProps = {
  c: Channel;
  view: RowView;
  onOpen: (id: string) => void;
  onUnmute: (c: Channel, name: string) => void;
};

function RowIcon({ c, view }: { c: Channel; view: RowView }) {
  if (view.group > 0) return <span className="bv-row-group">{view.group}</span>;
  if (view.face) {
    const { person, online } = view.face;
    return <Avatar person={person} name={person?.name ?? "Someone"} size={18} online={online} />;
  }
  return c.isPrivate ? <LockIcon aria-hidden="true" className="bv-row-icon" /> : <HashIcon aria-hidden="true" className="bv-row-icon" />;
}

/** Turns a muted conversation's notifications back on. */
export async function unmuteConversation(
  { api, dispatch, channels }: { api: Pick<ApiClient, "channelNotifications">; dispatch: ChatDispatch; channels: () => ChatState["channels"] },
  c: Channel,
  name: string,
): Promise<void> {
  try {
    await api.channelNotifications(c.id, { muted: false });
    const now = own(channels(), c.id) ?? c;
    dispatch({ type: "conversations", channels: [{ ...now, muted: false }] });
    toast.success(`${name} unmuted`);
  } catch (failure) {
    toast.error(failureMessage(failure, "Could not unmute it."));
  }
}

function ConversationRowView({ c, view, onOpen, onUnmute }: ConversationRowProps) {
  const { active, name, typing, velmoBy } = view;
  const velmo = useLiveVelmo(c.velmo);
  const hasDraft = useHasDraft(c.id);
  const threads = c.threadUnreadCount ?? 0;

  let velmoMark = null;
  if (velmo) {
    const by = velmo === c.velmo ? velmoBy : "someone";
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
      <button type="button" className="bv-row-main" onClick={() => onOpen(c.id)} aria-current={active ? "page" : undefined}>
        <span className="bv-row-face">
          <RowIcon c={c} view={view} />
        </span>
        <span className="bv-row-label">{name}</span>
        {view.status && <StatusBadge person={view.statusPerson} size={28} />}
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
          <button type="button" className="bv-row-unmute" aria-label={`Unmute ${name}`} onClick={() => onUnmute(c, name)}>
            <BellOffIcon aria-hidden="true" />
          </button>
        </Hint>
      )}
    </div>
  );
}

/** One conversation in the sidebar. */
export const ConversationRow = memo(
  ConversationRowView,
  (a, b) => a.c === b.c && a.onOpen === b.onOpen && a.onUnmute === b.onUnmute && sameView(a.view, b.view),
);
