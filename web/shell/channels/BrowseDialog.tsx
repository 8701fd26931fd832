import { ArchiveIcon, HashIcon, LockIcon } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { own } from "../../core/idMap";
import { isChannel } from "../../core/recordChecks";
import type { Channel } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Badge, Input } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { ToggleGroup, ToggleGroupItem } from "../../ui/primitives/controls";
import { DialogDescription, DialogHeader, DialogTitle } from "../../ui/primitives/dialog";
import { toast } from "../../ui/toast";
import { LoadMore } from "../lists/LoadMore";
import { failureMessage } from "../people/openDm";
import type { DialogViewProps } from "../layout/dialogs";
import { Spinner } from "../lists/Spinner";
import { usePagedList } from "../lists/usePagedList";
import "./channels.css";

type Side = "all" | "archived";

/** The archived channels a user may see: archived, and theirs or public. */
export function visibleArchived(answer: unknown): Channel[] {
  const list = Array.isArray(answer) ? answer : (answer as { items?: unknown } | null)?.items;
  if (!Array.isArray(list)) return [];
  return list.filter((c): c is Channel => isChannel(c) && c.archived === true && (c.isMember || !c.isPrivate));
}

function memberCount(c: Channel): number {
  return typeof c.memberCount === "number" ? c.memberCount : Array.isArray(c.memberIds) ? c.memberIds.length : 0;
}

function ChannelLine({ c, badge, children }: { c: Channel; badge?: string; children: React.ReactNode }) {
  const count = memberCount(c);
  return (
    <li className="bv-browse-row" data-channel={c.id}>
      <span className="bv-browse-icon">{c.isPrivate ? <LockIcon aria-hidden="true" /> : <HashIcon aria-hidden="true" />}</span>
      <span className="bv-browse-text">
        <span className="bv-browse-name">
          {c.name}
          {badge && <Badge variant="secondary">{badge}</Badge>}
        </span>
        <span className="bv-browse-line">
          {count} members{c.topic ? ` · ${c.topic}` : ""}
        </span>
      </span>
      <span className="bv-browse-actions">{children}</span>
    </li>
  );
}

export function BrowseDialog({ onClose, onOpen }: DialogViewProps) {
  const { api, dispatch, state } = useChat();
  const [side, setSide] = useState<Side>("all");
  const [text, setText] = useState("");
  const [archived, setArchived] = useState<{ items: Channel[] } | { error: string } | null>(null);
  const fetch = useCallback((q: string, cursor: string | null) => api.browse({ q: q || undefined, cursor }), [api]);
  const list = usePagedList<Channel>(fetch, side === "all" ? text.trim() : "", [api]);

  useEffect(() => {
    if (side !== "archived" || archived !== null) return;
    api.channels(true).then(
      (answer) => setArchived({ items: visibleArchived(answer) }),
      (failure: unknown) => setArchived({ error: failureMessage(failure, "Could not load them.") }),
    );
  }, [side, archived, api]);

  const view = (c: Channel) => {
    onOpen(c.id);
    onClose();
  };
  const join = async (c: Channel) => {
    try {
      await api.join(c.id);
      dispatch({ type: "conversations", channels: [{ ...c, isMember: true }] });
      view(c);
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not join it."));
    }
  };
  const viewArchived = (c: Channel) => {
    dispatch({ type: "conversations", channels: [own(state.channels, c.id) ?? c] });
    view(c);
  };

  const q = text.trim().toLowerCase();
  let body;
  if (side === "all") {
    const shown = list.items.filter(isChannel).map((c) => own(state.channels, c.id) ?? c);
    body = (
      <>
        <ul className="bv-browse-list">
          {shown.map((c) => (
            <ChannelLine key={c.id} c={c} badge={c.isMember ? "Joined" : undefined}>
              <Button size="sm" variant="outline" onClick={() => view(c)}>
                View
              </Button>
              {!c.isMember && (
                <Button size="sm" onClick={() => void join(c)}>
                  Join
                </Button>
              )}
            </ChannelLine>
          ))}
        </ul>
        {list.hasMore && <LoadMore onMore={list.more} loading={list.loading} />}
        {list.error && <p className="bv-form-error">{list.error}</p>}
        {shown.length === 0 && !list.loading && !list.error && <p className="bv-browse-empty">No channels match.</p>}
      </>
    );
  } else if (archived === null) {
    body = (
      <p className="bv-browse-empty">
        <Spinner /> Loading
      </p>
    );
  } else if ("error" in archived) {
    body = <p className="bv-form-error">{archived.error}</p>;
  } else {
    const shown = archived.items.filter((c) => (c.name ?? "").toLowerCase().includes(q));
    body =
      shown.length === 0 ? (
        <p className="bv-browse-empty">{q ? "No archived channels match." : "Nothing archived."}</p>
      ) : (
        <ul className="bv-browse-list">
          {shown.map((c) => (
            <ChannelLine key={c.id} c={c} badge="Archived">
              <Button size="sm" variant="outline" onClick={() => viewArchived(c)}>
                <ArchiveIcon aria-hidden="true" /> View
              </Button>
            </ChannelLine>
          ))}
        </ul>
      );
  }

  return (
    <>
      <DialogHeader>
        <DialogTitle>Channels</DialogTitle>
        <DialogDescription>
          {side === "all"
            ? `Every public channel in ${state.workspace.name}, and the private ones you're in.`
            : "Archived: closed for everyone, still readable. Open one to restore it, or to leave."}
        </DialogDescription>
      </DialogHeader>
      <ToggleGroup type="single" variant="outline" value={side} onValueChange={(v) => v && setSide(v as Side)} className="bv-browse-sides">
        <ToggleGroupItem value="all">All channels</ToggleGroupItem>
        <ToggleGroupItem value="archived">Archived</ToggleGroupItem>
      </ToggleGroup>
      <Input
        autoFocus
        type="search"
        placeholder={side === "all" ? "Search channels" : "Search archived channels"}
        aria-label={side === "all" ? "Search channels" : "Search archived channels"}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <div className="bv-browse-body">{body}</div>
    </>
  );
}
