import { XIcon } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { own } from "../../core/idMap";
import type { Channel, Person } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Input } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { Checkbox } from "../../ui/primitives/controls";
import { Avatar } from "../people/Avatar";
import { LoadMore } from "../lists/LoadMore";
import { PersonName } from "../people/PersonName";
import { recentInvitees } from "./recentInvitees";
import { usePagedList, type PagedAnswer } from "../lists/usePagedList";

export type InviteeMode = "dm" | "members" | "everyone";
const SEARCH_PAGE = 8;
const RECENT_SHOWN = 3;
const MEMBERS_FOR_RECENT = 100;

export function inviteeMode(channel: Pick<Channel, "kind" | "isPrivate">): InviteeMode {
  if (channel.kind === "dm") return "dm";
  return channel.isPrivate ? "members" : "everyone";
}

export type InviteePickerProps = { channel: Channel; selected: readonly string[]; onChange: (ids: string[]) => void };

/** Who to invite from the conversation: recent invitees first, or a search. */
export function InviteePicker({ channel, selected, onChange }: InviteePickerProps) {
  const { state, api, dispatch } = useChat();
  const mode = inviteeMode(channel);
  const me = state.me;
  const others = useMemo(() => (channel.memberIds ?? []).filter((id) => id !== me), [channel.memberIds, me]);
  const [text, setText] = useState("");
  const query = text.trim();

  // Recent invitees, worked out once on opening.
  const [recent, setRecent] = useState<string[]>([]);
  useEffect(() => {
    const all = Object.values(state.messages).flatMap((list) => list ?? []);
    const ids = recentInvitees(state.workspace.id, me, all);
    if (mode === "dm") setRecent(ids.filter((id) => others.includes(id)).slice(0, RECENT_SHOWN));
    else if (mode === "everyone") setRecent(ids.slice(0, RECENT_SHOWN));
    else {
      let current = true;
      api.members(channel.id, { limit: MEMBERS_FOR_RECENT }).then(
        (page) => {
          if (!current) return;
          const members = new Set((page?.items ?? []).map((p) => p.userId));
          setRecent(ids.filter((id) => members.has(id)).slice(0, RECENT_SHOWN));
        },
        () => {},
      );
      return () => {
        current = false;
      };
    }
    // Computed once for the opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const fetch = useCallback(
    async (q: string, cursor: string | null): Promise<PagedAnswer<Person>> => {
      if (mode === "dm" || q === "") return { items: [], nextCursor: null };
      const page =
        mode === "members"
          ? await api.members(channel.id, { q, cursor: cursor ?? undefined, limit: SEARCH_PAGE })
          : await api.peoplePage({ q, cursor: cursor ?? undefined, limit: SEARCH_PAGE });
      dispatch({ type: "people", people: page.items });
      return page;
    },
    [api, channel.id, dispatch, mode],
  );
  const search = usePagedList(fetch, mode === "dm" ? "" : query, [mode]);

  let rows: Person[];
  if (query !== "") {
    rows =
      mode === "dm"
        ? others
            .map((id) => own(state.people, id))
            .filter((p): p is Person => !!p && p.name.toLowerCase().includes(query.toLowerCase()))
        : search.items.filter((p) => p.userId !== me).map((p) => own(state.people, p.userId) ?? p);
  } else {
    rows = recent.map((id) => own(state.people, id)).filter((p): p is Person => !!p);
  }

  const count = mode === "dm" ? others.length : mode === "members" ? (channel.memberCount ?? channel.memberIds?.length ?? 0) - 1 : (state.peopleTotal ?? 0) - 1;
  const toggle = (id: string, on: boolean) => onChange(on ? [...selected.filter((s) => s !== id), id] : selected.filter((s) => s !== id));

  return (
    <div className="bv-invitees">
      {selected.length > 0 && (
        <div className="bv-invitee-chips">
          {selected.map((id) => {
            const p = own(state.people, id);
            const name = p?.name || "Someone";
            return (
              <span key={id} className="bv-chip">
                <Avatar person={p} name={name} size={16} />
                {name}
                <Button variant="ghost" size="icon-xs" aria-label={`Remove ${name}`} onClick={() => toggle(id, false)}>
                  <XIcon aria-hidden="true" />
                </Button>
              </span>
            );
          })}
        </div>
      )}
      <Input
        placeholder={count > 0 ? `Search ${count} people` : "Search people"}
        aria-label="Search people to invite"
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      {query === "" && rows.length > 0 && <p className="bv-pane-label">Recent</p>}
      <ul className="bv-person-list">
        {rows.map((p) => (
          <li key={p.userId}>
            <label className="bv-person-row">
              <Checkbox checked={selected.includes(p.userId)} onCheckedChange={(on) => toggle(p.userId, on === true)} />
              <Avatar person={p} size={26} online={state.online.has(p.userId)} />
              <PersonName person={p} />
              <span className="bv-person-role">{p.role}</span>
            </label>
          </li>
        ))}
      </ul>
      {query !== "" && mode !== "dm" && search.hasMore && <LoadMore onMore={search.more} loading={search.loading} />}
      {query !== "" && rows.length === 0 && !search.loading && <p className="bv-person-empty">Nobody here matches “{query}”.</p>}
      {query === "" && rows.length === 0 && <p className="bv-person-empty">Search for the people to invite.</p>}
    </div>
  );
}
