import { CheckCheckIcon, HashIcon, LockIcon, StarIcon, UsersIcon } from "lucide-react";
import { starredIds } from "../../core/chatRules";
import type { Channel } from "../../core/records";
import { useChat } from "../../core/useChat";
import { own } from "../../core/idMap";
import { Avatar } from "../../shell/people/Avatar";
import { Button } from "../../ui/primitives/button";
import { Hint } from "../../ui/primitives/overlays";
import { toast } from "../../ui/toast";
import { StatusLine, type DialogOpener } from "../slots";
import { canWrite, toggledStars } from "./viewRules";

export type ConversationHeaderProps = {
  channel: Channel;
  name: string;
  onDialog?: DialogOpener;
  onMarkRead: () => void;
};

/** The members button's name: the count it shows, in words. */
export const memberWords = (n: number) => `${n} ${n === 1 ? "member" : "members"}`;

/** Title, star, topic, and the conversation's buttons. */
export function ConversationHeader({ channel: c, name, onDialog, onMarkRead }: ConversationHeaderProps) {
  const { state, prefsSaver } = useChat();
  const starred = starredIds(state.prefs);
  const on = starred.includes(c.id);
  const other = c.kind === "dm" ? c.memberIds.find((id) => id !== state.me) ?? state.me : null;
  const markOnOpen = (state.prefs?.prefs?.read as { markOnOpen?: unknown } | undefined)?.markOnOpen !== false;

  const star = async () => {
    const next = toggledStars(starred, c.id);
    if (await prefsSaver.set({ navigation: { starred: next.starred } }, "Could not change it.")) {
      toast.saved(next.on ? "Starred" : "Removed from Starred");
    }
  };

  return (
    <header className="bv-conv-head">
      <button type="button" className="bv-conv-title" onClick={() => onDialog?.({ kind: "details", channelId: c.id })}>
        {other ? (
          <Avatar person={own(state.people, other)} size={24} online={state.online.has(other)} />
        ) : c.isPrivate ? (
          <LockIcon aria-hidden="true" />
        ) : (
          <HashIcon aria-hidden="true" />
        )}
        <span className="bv-conv-name">{name}</span>
      </button>
      {other && c.memberIds.length <= 2 && <StatusLine person={own(state.people, other)} />}
      <Hint label={on ? "Remove from Starred" : "Star this conversation"}>
        <Button
          variant="ghost"
          size="icon-sm"
          className="bv-star"
          data-on={on ? "" : undefined}
          aria-label={on ? "Unstar" : "Star"}
          onClick={() => void star()}
        >
          <StarIcon aria-hidden="true" />
        </Button>
      </Hint>
      {c.kind === "channel" && c.topic && <p className="bv-conv-topic">{c.topic}</p>}
      <span className="bv-conv-head-end">
        {!markOnOpen && c.unreadCount > 0 && (
          <Button variant="outline" size="sm" className="bv-conv-mark-read" onClick={onMarkRead}>
            <CheckCheckIcon aria-hidden="true" />
            <span className="bv-conv-mark-read-words">Mark as read</span>
          </Button>
        )}
        {c.kind === "channel" && (
          <Button variant="ghost" size="sm" aria-label={memberWords(c.memberCount ?? c.memberIds.length)} onClick={() => onDialog?.({ kind: "details", channelId: c.id })}>
            <UsersIcon aria-hidden="true" /> {c.memberCount ?? c.memberIds.length}
          </Button>
        )}
        <Button variant="outline" size="sm" disabled={!canWrite(c)} onClick={() => onDialog?.({ kind: "velmo", channelId: c.id })}>
          Velmo
        </Button>
      </span>
    </header>
  );
}
