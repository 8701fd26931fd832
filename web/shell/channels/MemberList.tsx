import { ShieldIcon } from "lucide-react";
import { useCallback, useState, type CSSProperties } from "react";
import type { Channel, MemberEntry } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Badge, Input } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { toast } from "../../ui/toast";
import { Avatar } from "../people/Avatar";
import { LoadMore } from "../lists/LoadMore";
import { failureMessage } from "../people/openDm";
import { PersonName } from "../people/PersonName";
import { Spinner } from "../lists/Spinner";
import { usePagedList } from "../lists/usePagedList";
import "./channels.css";

/** Above this many members the list gets a search field. */
export const MEMBER_SEARCH_FROM = 8;

export type MemberPick = { label: string; onPick: (member: MemberEntry) => void; busy: string | null };

export type MemberListProps = {
  channel: Channel;
  removable?: boolean;
  manage?: boolean;
  pick?: MemberPick;
};

/** How many members the list counts: the channel's count, less the user in pick mode, never below zero. */
export function memberListCount(channel: Pick<Channel, "memberCount" | "memberIds">, picking: boolean): number {
  const total = typeof channel.memberCount === "number" ? channel.memberCount : (channel.memberIds?.length ?? 0);
  return Math.max(0, total - (picking ? 1 : 0));
}

/** The channel's members page by page, with admin rights, removal or a pick button per row. */
export function MemberList({ channel, removable = false, manage = false, pick }: MemberListProps) {
  const { api, dispatch, state } = useChat();
  const [text, setText] = useState("");
  const [refresh, setRefresh] = useState(0);
  const [working, setWorking] = useState<string | null>(null);
  const count = memberListCount(channel, pick !== undefined);
  const fetch = useCallback(
    async (q: string, cursor: string | null) => {
      const page = await api.members(channel.id, { q: q || undefined, cursor });
      if (Array.isArray(page?.items)) {
        dispatch({ type: "people", people: page.items.map(({ channelRole: _, ...person }) => person) });
      }
      return page;
    },
    [api, dispatch, channel.id],
  );
  const list = usePagedList<MemberEntry>(fetch, text.trim(), [api, channel.id, refresh]);
  const rows = list.items.filter((m) => !pick || m.userId !== state.me);
  const name = channel.name ?? "";

  const run = async (member: MemberEntry, call: () => Promise<unknown>, done: string, failed: string) => {
    setWorking(member.userId);
    try {
      await call();
      toast.success(done);
      setRefresh((n) => n + 1);
    } catch (failure) {
      toast.error(failureMessage(failure, failed));
    } finally {
      setWorking(null);
    }
  };
  const setRole = (m: MemberEntry, admin: boolean) =>
    run(
      m,
      () => api.setChannelRole(channel.id, m.userId, admin ? "admin" : "member"),
      admin ? `${m.name} is an admin of #${name}` : `${m.name} is no longer an admin`,
      "Could not change that.",
    );
  const remove = (m: MemberEntry) =>
    run(m, () => api.removeMember(channel.id, m.userId), `${m.name} removed from #${name}`, "Could not remove them.");

  return (
    <div className="bv-members">
      {count > MEMBER_SEARCH_FROM && (
        <Input
          type="search"
          placeholder={`Search ${count} members`}
          aria-label={`Search ${count} members`}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      )}
      <ul className="bv-people-list" data-rows={Math.max(1, count)} style={{ "--rows": Math.max(1, count) } as CSSProperties}>
        {rows.map((m) => {
          const mine = m.userId === state.me;
          return (
            <li key={m.userId} className="bv-member-row" data-member={m.userId}>
              <Avatar person={m} size={26} online={state.online.has(m.userId)} />
              <PersonName person={m} me={mine} />
              {m.channelRole === "admin" && (
                <Badge variant="secondary">
                  <ShieldIcon aria-hidden="true" /> Admin
                </Badge>
              )}
              {m.role && m.role !== "member" && <span className="bv-member-role">workspace {m.role}</span>}
              <span className="bv-member-actions">
                {pick ? (
                  <Button size="sm" variant="outline" disabled={pick.busy !== null} onClick={() => pick.onPick(m)}>
                    {pick.busy === m.userId ? <Spinner /> : <ShieldIcon aria-hidden="true" />} {pick.label}
                  </Button>
                ) : (
                  <>
                    {manage && !mine && m.channelRole !== undefined && (
                      <Button size="sm" variant="outline" disabled={working === m.userId} onClick={() => void setRole(m, m.channelRole !== "admin")}>
                        {m.channelRole === "admin" ? "Remove admin" : "Make admin"}
                      </Button>
                    )}
                    {removable && !mine && (
                      <Button size="sm" variant="ghost" disabled={working === m.userId} onClick={() => void remove(m)}>
                        {" Remove"}
                      </Button>
                    )}
                  </>
                )}
              </span>
            </li>
          );
        })}
      </ul>
      {list.hasMore && <LoadMore onMore={list.more} loading={list.loading} />}
      {text.trim() !== "" && rows.length === 0 && !list.loading && <p className="bv-browse-empty">Nobody here matches “{text.trim()}”.</p>}
    </div>
  );
}
