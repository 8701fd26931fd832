import { useEffect, useState } from "react";
import { ApiError } from "../../core/api";
import type { Channel, MemberEntry } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Button } from "../../ui/primitives/button";
import { ToggleGroup, ToggleGroupItem } from "../../ui/primitives/controls";
import {
  AlertDialog,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "../../ui/primitives/dialog";
import { toast } from "../../ui/toast";
import { leaveState, namesSummary } from "./channelRights";
import { MemberList } from "./MemberList";
import { failureMessage } from "../people/openDm";
import { Spinner } from "../lists/Spinner";

export type LeaveArchiveDialogProps = {
  channel: Channel;
  action: "leave" | "archive";
  maker: boolean;
  onSwitch: (action: "leave" | "archive") => void;
  onCancel: () => void;
  onDone: (message: string) => void;
};

const FAILED = "Could not do that.";

type Loaded = { members: MemberEntry[]; total?: number } | null;

/** Confirms leaving, archiving or restoring; a last admin hands the channel over, empties it, or archives it instead. */
export function LeaveArchiveDialog({ channel, action, maker, onSwitch, onCancel, onDone }: LeaveArchiveDialogProps) {
  const { api, state } = useChat();
  const [loaded, setLoaded] = useState<Loaded>(null);
  const [refresh, setRefresh] = useState(0);
  const [answeredLastAdmin, setAnsweredLastAdmin] = useState(false);
  const [mode, setMode] = useState<"hand" | "empty">("hand");
  const [busy, setBusy] = useState(false);
  const [picking, setPicking] = useState<string | null>(null);
  const name = channel.name ?? "";

  useEffect(() => {
    let live = true;
    api.members(channel.id, { limit: 50 }).then(
      (page) => live && setLoaded({ members: Array.isArray(page?.items) ? page.items : [], total: page?.total }),
      () => live && setLoaded({ members: [] }),
    );
    return () => {
      live = false;
    };
  }, [api, channel.id, refresh]);

  const loading = loaded === null;
  const s = leaveState({
    action,
    members: loaded?.members ?? [],
    total: typeof loaded?.total === "number" ? loaded.total : undefined,
    userId: state.me,
    maker,
    archived: channel.archived,
    lastAdminAnswered: answeredLastAdmin,
  });
  const restoring = action === "archive" && channel.archived;

  let title: string;
  if (s.lastAdmin) title = `You're the last admin of #${name}`;
  else if (action === "leave") title = `Leave #${name}?`;
  else title = restoring ? `Restore #${name}?` : `Archive #${name}?`;

  const names = <b>{namesSummary(s.others, s.count)}</b>;
  let text;
  if (loading) {
    text = (
      <>
        <Spinner /> Checking who is in it…
      </>
    );
  } else if (s.lastAdmin) {
    text = (
      <>
        {s.count === 1 ? `${s.count} person is still in it: ` : `${s.count} people are still in it: `}
        {names}. Before you leave, somebody has to run it — or nobody can be in it.
      </>
    );
  } else if (action === "leave") {
    text = (
      <>
        {channel.isPrivate ? "It is private: you will need somebody in it to add you back." : "You can join again any time from Browse channels."}{" "}
        You stop getting its messages and notifications.
      </>
    );
  } else if (restoring) {
    text = <>It comes back for everybody in it, and anybody in it can post again.</>;
  } else {
    text = (
      <>
        {s.count === 0 ? (
          "Nobody else is in it."
        ) : (
          <>
            {s.count === 1 ? `${s.count} person is in it besides you: ` : `${s.count} people are in it besides you: `}
            {names}.
          </>
        )}{" "}
        Archiving closes it for everyone: nobody can post, and it leaves their sidebars. What was said stays readable, and you can restore it.
      </>
    );
  }

  const main = async () => {
    setBusy(true);
    try {
      if (action === "leave") {
        await api.leave(channel.id);
        onDone(`You left #${name}`);
      } else {
        await api.archive(channel.id, !channel.archived);
        onDone(channel.archived ? `#${name} restored` : `#${name} archived`);
      }
    } catch (failure) {
      if (failure instanceof ApiError && failure.code === "LAST_ADMIN") setAnsweredLastAdmin(true);
      else toast.error(failureMessage(failure, FAILED));
      setRefresh((n) => n + 1);
    } finally {
      setBusy(false);
    }
  };

  const handOver = async (member: MemberEntry) => {
    setPicking(member.userId);
    try {
      await api.leave(channel.id, member.userId);
      onDone(`You left #${name} — ${member.name} is an admin of it now`);
    } catch (failure) {
      toast.error(failureMessage(failure, FAILED));
      setRefresh((n) => n + 1);
    } finally {
      setPicking(null);
    }
  };

  return (
    <AlertDialog open onOpenChange={(open) => !open && onCancel()}>
      <AlertDialogContent className="bv-leave" data-last-admin={s.lastAdmin ? "" : undefined}>
        <AlertDialogHeader>
          <AlertDialogTitle>{title}</AlertDialogTitle>
          <AlertDialogDescription asChild>
            <div className="bv-leave-text">{text}</div>
          </AlertDialogDescription>
        </AlertDialogHeader>
        {s.lastAdmin && (
          <>
            <ToggleGroup type="single" variant="outline" value={mode} onValueChange={(v) => v && setMode(v as "hand" | "empty")}>
              <ToggleGroupItem value="hand"> Make someone admin</ToggleGroupItem>
              <ToggleGroupItem value="empty"> Remove everyone</ToggleGroupItem>
            </ToggleGroup>
            <p className="bv-leave-hint">
              {mode === "hand"
                ? "Pick who takes over: they become an admin, and you leave."
                : "Take them out below, then leave — or archive the channel to close it for everyone."}
            </p>
            {mode === "hand" ? (
              <MemberList channel={channel} pick={{ label: "Make admin & leave", onPick: (m) => void handOver(m), busy: picking }} />
            ) : (
              <MemberList key={refresh} channel={channel} removable />
            )}
          </>
        )}
        <AlertDialogFooter>
          <Button variant="outline" disabled={busy || picking !== null} onClick={onCancel}>
            Cancel
          </Button>
          {s.lastAdmin ? (
            <>
              {mode === "empty" && (
                <Button
                  variant="outline"
                  onClick={() => {
                    setAnsweredLastAdmin(false);
                    setRefresh((n) => n + 1);
                  }}
                >
                  Check again
                </Button>
              )}
              {!channel.isDefault && (
                <Button variant="destructive" onClick={() => onSwitch("archive")}>
                  {" Archive instead"}
                </Button>
              )}
            </>
          ) : (
            <Button variant={restoring ? "default" : "destructive"} disabled={loading || busy} onClick={() => void main()}>
              {action === "leave" ? "Leave" : restoring ? "Restore" : "Archive"}
            </Button>
          )}
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
