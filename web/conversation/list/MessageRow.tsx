import { BookmarkIcon, EllipsisIcon, ForwardIcon, MessageSquareIcon, PinIcon, SmilePlusIcon } from "lucide-react";
import { memo, useCallback, useEffect, useRef, useState } from "react";
import { own, type IdMap } from "../../core/idMap";
import type { CallPayload, Message, Person } from "../../core/records";
import type { RowState } from "../../core/chatContext";
import { useRowPeople, useRowSelect, useRowServices } from "../../core/useRow";
import { prefFlag } from "../../prefs/preferences";
import { Avatar } from "../../shell/people/Avatar";
import { StatusBadge } from "../slots";
import { Button } from "../../ui/primitives/button";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "../../ui/primitives/dialog";
import { DropdownMenu, DropdownMenuTrigger } from "../../ui/primitives/menu";
import { LazyHint, Popover, PopoverContent, PopoverTrigger } from "../../ui/primitives/overlays";
import { EmojiView, isEmojiOnly, JUMBO_EMOJI_SIZE, reactionLabel } from "../markup/EmojiView";
import { QUICK_REACTIONS } from "../markup/emoji";
import { displayName, formatFullTime, formatTime, formatTimeShort, relativeTime } from "../markup/formats";
import { renderMessageText } from "../markup/render";
import { CallCard, EmojiPicker, ForwardDialog, ForwardedCard, MessageFileView, MessagePreviews, PickTimeDialog, PollCard } from "../slots";
import { actionBarOffset } from "./anchor";
import { EditBox } from "./EditBox";
import { EditHistory } from "./EditHistory";
import { MessageMenu } from "./MessageMenu";
import { deleteText, type MenuAction, type MenuContext } from "./messageMenu";
import { PendingNote } from "./PendingNote";
import { rowActions } from "./rowActions";
import { peopleShown, THREAD_FACES } from "./rowPeople";

export type MessageRowProps = {
  m: Message;
  compact: boolean;
  inThread?: boolean;
  editing: boolean;
  setEditingId: (id: string | null) => void;
};

/** What a row reads of the workspace besides people; the row renders again only when it changes. */
type RowFacts = { me: string; workspace: RowState["workspace"]; channels: RowState["channels"]; clock24: boolean; saved: boolean };

const sameFacts = (a: RowFacts, b: RowFacts) =>
  a.me === b.me && a.workspace === b.workspace && a.channels === b.channels && a.clock24 === b.clock24 && a.saved === b.saved;

function factsOf(s: RowState, messageId: string): RowFacts {
  return {
    me: s.me,
    workspace: s.workspace,
    channels: s.channels,
    clock24: prefFlag(s.prefs?.prefs ?? {}, "appearance", "clock24"),
    saved: s.saved?.has(messageId) ?? false,
  };
}

/** One message: gutter, header, body, file, reactions, thread link, and its actions. */
export const MessageRow = memo(function MessageRow({ m, compact, inThread = false, editing, setEditingId }: MessageRowProps) {
  const { dispatch, api } = useRowServices();
  const facts = useRowSelect((s) => factsOf(s, m.id), sameFacts);
  const people = useRowPeople(peopleShown(m));
  const row = useRef<HTMLDivElement>(null);
  const [barMade, setBarMade] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [forwarding, setForwarding] = useState(false);
  const [customRemind, setCustomRemind] = useState(false);
  const [offset, setOffset] = useState<number | null>(null);
  const hovered = useRef(false);
  // An edit chosen from this row's menu with the keyboard: the focus comes back to the row after it.
  const editByKeys = useRef(false);
  const wasEditing = useRef(false);
  useEffect(() => {
    if (editing) {
      wasEditing.current = true;
      return;
    }
    if (!wasEditing.current) return;
    wasEditing.current = false;
    const toRow = editByKeys.current;
    editByKeys.current = false;
    if (row.current) focusAfterEdit(row.current, toRow);
  }, [editing]);
  // The confirmation is made on the first delete asked for, then kept so it can close as it opened.
  const deleteMade = useRef(false);
  if (deleting) deleteMade.current = true;

  const { me, clock24, saved } = facts;
  const channel = own(facts.channels, m.channelId);
  const ctx: MenuContext = { me, role: facts.workspace.role, isMember: channel?.isMember ?? false, saved };
  const actions = rowActions(api, dispatch, facts.workspace.id, people, clock24);
  const sender = own(people, m.senderId);
  const name = displayName(sender?.name ?? m.sender?.name ?? "Someone");
  const openProfile = () => dispatch({ type: "pane", pane: { kind: "profile", userId: m.senderId } });
  const openThread = () => dispatch({ type: "pane", pane: { kind: "thread", id: m.id } });
  const barAllowed = !m.deleted && !m.pending && !editing;

  const place = useCallback(() => {
    if (row.current) setOffset(actionBarOffset(row.current));
  }, []);
  const enter = () => {
    hovered.current = true;
    setBarMade(true);
    place();
  };

  // While the pointer is over the row, a scroll of the list moves the row under the bar.
  useEffect(() => {
    if (!barMade) return;
    const box = row.current?.closest(".bv-messages");
    if (!box) return;
    const onScroll = () => hovered.current && place();
    box.addEventListener("scroll", onScroll, { passive: true });
    return () => box.removeEventListener("scroll", onScroll);
  }, [barMade, place]);

  const act = (action: MenuAction, at?: Date, byKeys = false) => {
    switch (action) {
      case "edit":
        editByKeys.current = byKeys;
        setEditingId(m.id);
        break;
      case "unread":
        void actions.markUnread(m);
        break;
      case "save":
        void actions.save(m, !saved);
        break;
      case "forward":
        setForwarding(true);
        break;
      case "remind":
        if (at) void actions.remind(m, at);
        else setCustomRemind(true);
        break;
      case "link":
        void actions.copyLink(m);
        break;
      case "linkInMessage":
        void actions.copyLinkInMessage(m);
        break;
      case "copy":
        void actions.copyMessage(m);
        break;
      case "pin":
        void actions.pin(m);
        break;
      case "delete":
        setDeleting(true);
        break;
    }
  };

  const pinnedBy = m.pinned ? own(people, m.pinned.by) : undefined;
  const pinner = m.pinned ? (m.pinned.by === me ? "you" : pinnedBy?.name ? displayName(pinnedBy.name) : "someone") : null;

  return (
    <div
      ref={row}
      id={`msg-${m.id}`}
      className="bv-msg"
      data-compact={compact ? "" : undefined}
      data-editing={editing ? "" : undefined}
      data-pinned={m.pinned ? "" : undefined}
      data-pending={m.pending}
      onMouseEnter={enter}
      onMouseLeave={() => (hovered.current = false)}
      onFocus={enter}
    >
      <div className="bv-msg-gutter">
        {compact ? (
          <span className="bv-msg-hover-time" title={formatTime(m.createdAt)}>
            {formatTimeShort(m.createdAt)}
          </span>
        ) : (
          <button type="button" className="bv-msg-face" onClick={openProfile}>
            <Avatar person={sender} name={name} size={36} decorative />
            <span className="bv-sr-only">{`${name}'s profile`}</span>
          </button>
        )}
      </div>
      <div className="bv-msg-main">
        {saved && (
          <div className="bv-msg-flag" data-saved="">
            <BookmarkIcon aria-hidden="true" /> Saved for later
          </div>
        )}
        {pinner && (
          <div className="bv-msg-flag">
            <PinIcon aria-hidden="true" /> Pinned by {pinner}
          </div>
        )}
        {!compact && (
          <div className="bv-msg-head">
            <button type="button" className="bv-msg-name" onClick={openProfile}>
              {name}
            </button>
            <StatusBadge person={sender} />
            <time className="bv-msg-time" dateTime={m.createdAt} title={formatFullTime(m.createdAt)}>
              {formatTime(m.createdAt)}
            </time>
          </div>
        )}
        <MessageBody m={m} editing={editing} onDone={() => setEditingId(null)} me={me} people={people} channels={facts.channels} />
        {m.pending && <PendingNote m={m} />}
        {m.kind === "text" && m.body && !m.deleted && !m.pending && !editing && <MessagePreviews m={m} />}
        {!m.deleted && <MessageFileView m={m} />}
        {m.reactions.length > 0 && (
          <div className="bv-reactions">
            {m.reactions.map((r) => (
              <LazyHint key={r.emoji} label={r.users.map((id) => own(people, id)?.name ?? "someone").join(", ")}>
                <button
                  type="button"
                  className="bv-reaction"
                  data-mine={r.users.includes(me) ? "" : undefined}
                  onClick={() => void actions.react(m, r.emoji)}
                >
                  <EmojiView e={r.emoji} size={24} /> {r.count}
                </button>
              </LazyHint>
            ))}
          </div>
        )}
        {!inThread && m.replyCount > 0 && (
          <button type="button" className="bv-thread-link" data-unread={m.threadUnread ? "" : undefined} onClick={openThread}>
            {m.replyUsers.slice(0, THREAD_FACES).map((id) => (
              <Avatar key={id} person={own(people, id)} size={20} />
            ))}
            <span>
              {m.replyCount}
              {m.replyCount === 1 ? " reply" : " replies"}
            </span>
            {(m.threadUnread ?? 0) > 0 && <span className="bv-thread-new">{m.threadUnread} new</span>}
            {m.lastReplyAt && <span className="bv-thread-last">Last {relativeTime(m.lastReplyAt)}</span>}
          </button>
        )}
      </div>
      {barMade && barAllowed && (
        <div
          className="bv-msg-actions"
          data-open={menuOpen || pickerOpen ? "" : undefined}
          data-inside={offset !== null ? "" : undefined}
          style={offset !== null ? { top: offset } : undefined}
        >
          {QUICK_REACTIONS.map((e) => (
            <Button key={e} variant="ghost" size="icon-sm" aria-label={`React with ${reactionLabel(e)}`} onClick={() => void actions.react(m, e)}>
              <EmojiView e={e} size={22} titled={false} />
            </Button>
          ))}
          <Popover open={pickerOpen} onOpenChange={setPickerOpen}>
            <PopoverTrigger asChild>
              <Button variant="ghost" size="icon-sm" aria-label="Add reaction">
                <SmilePlusIcon aria-hidden="true" />
              </Button>
            </PopoverTrigger>
            <PopoverContent>
              <EmojiPicker
                onPick={(e) => {
                  setPickerOpen(false);
                  void actions.react(m, e);
                }}
              />
            </PopoverContent>
          </Popover>
          {!inThread && (
            <Button variant="ghost" size="icon-sm" aria-label="Reply in thread" onClick={openThread}>
              <MessageSquareIcon aria-hidden="true" />
            </Button>
          )}
          <Button variant="ghost" size="icon-sm" aria-label="Forward message" onClick={() => setForwarding(true)}>
            <ForwardIcon aria-hidden="true" />
          </Button>
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label={saved ? "Remove from saved" : "Save for later"}
            data-on={saved ? "" : undefined}
            onClick={() => void actions.save(m, !saved)}
          >
            <BookmarkIcon aria-hidden="true" />
          </Button>
          <DropdownMenu open={menuOpen} onOpenChange={setMenuOpen}>
            <DropdownMenuTrigger asChild>
              <Button variant="ghost" size="icon-sm" aria-label="More actions">
                <EllipsisIcon aria-hidden="true" />
              </Button>
            </DropdownMenuTrigger>
            {menuOpen && <MessageMenu m={m} ctx={ctx} onAction={act} onClose={() => setMenuOpen(false)} />}
          </DropdownMenu>
        </div>
      )}
      {deleteMade.current && (
        <AlertDialog open={deleting} onOpenChange={setDeleting}>
          <AlertDialogContent>
            <AlertDialogHeader>
              <AlertDialogTitle>Delete this message?</AlertDialogTitle>
              <AlertDialogDescription>{deleteText(m)}</AlertDialogDescription>
            </AlertDialogHeader>
            <AlertDialogFooter>
              <AlertDialogCancel>Cancel</AlertDialogCancel>
              <AlertDialogAction variant="destructive" onClick={() => void actions.remove(m)}>
                Delete
              </AlertDialogAction>
            </AlertDialogFooter>
          </AlertDialogContent>
        </AlertDialog>
      )}
      {forwarding && <ForwardDialog message={m} onClose={() => setForwarding(false)} />}
      {customRemind && (
        <PickTimeDialog
          open
          title="Remind me about this"
          description="Velmo will tell you, with this message, at the time you pick."
          confirmLabel="Set reminder"
          clock24={clock24}
          onPick={(at) => {
            setCustomRemind(false);
            void actions.remind(m, at);
          }}
          onClose={() => setCustomRemind(false)}
        />
      )}
    </div>
  );
});

/**
 * Where the keyboard goes when an edit ends and took the focus with it: back
 * to the row's actions for a keyboard user who came from the list, else to
 * the composer below the list, with the caret at the end of its text.
 */
export function focusAfterEdit(row: HTMLElement, toRow: boolean): void {
  const active = row.ownerDocument.activeElement;
  if (active && active !== row.ownerDocument.body && active.isConnected) return;
  if (toRow) {
    const more = row.querySelector<HTMLElement>('.bv-msg-actions button[aria-label="More actions"]');
    if (more) {
      more.focus();
      return;
    }
  }
  const field = row.closest(".bv-conv, .bv-thread")?.querySelector<HTMLElement>(".bv-composer-input");
  if (!field) return;
  field.focus();
  const selection = row.ownerDocument.getSelection();
  if (!selection) return;
  if (!field.contains(selection.anchorNode)) selection.selectAllChildren(field);
  if (selection.rangeCount > 0) selection.collapseToEnd();
}

/** The message itself: deleted, the edit box, a card, or its text with the edited mark. */
type MessageBodyProps = {
  m: Message;
  editing: boolean;
  onDone: () => void;
  me: string;
  /** The people the row names, the text's among them. */
  people: IdMap<Person>;
  channels: RowState["channels"];
};

function MessageBody({ m, editing, onDone, me, people, channels }: MessageBodyProps) {
  const { dispatch, openMessageLink } = useRowServices();
  if (m.deleted) return <div className="bv-msg-body bv-msg-deleted">This message was deleted.</div>;
  if (editing) return <EditBox m={m} onDone={onDone} />;
  if (m.kind === "call" && m.payload) return <CallCard m={m} payload={m.payload as CallPayload} />;
  if (m.kind === "poll") return <PollCard m={m} />;
  const jumbo = isEmojiOnly(m.body);
  const text = (
    <div className="bv-msg-body" data-jumbo={jumbo ? "" : undefined}>
      {renderMessageText(m.body, {
        me,
        emojiSize: jumbo ? JUMBO_EMOJI_SIZE : undefined,
        people,
        channels,
        onChannel: (id) => dispatch({ type: "open", id }),
        onMessage: (id, workspaceId) => openMessageLink(workspaceId, id),
        onPerson: (userId) => dispatch({ type: "pane", pane: { kind: "profile", userId } }),
      })}
      {m.editedAt && (m.senderId === me ? <> <EditHistory messageId={m.id} /></> : <span className="bv-edited-plain"> (edited)</span>)}
    </div>
  );
  if (m.kind === "forward") {
    return (
      <>
        {m.body && text}
        <ForwardedCard m={m} />
      </>
    );
  }
  return text;
}
