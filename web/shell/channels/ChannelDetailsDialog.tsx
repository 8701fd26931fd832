import { useState } from "react";
import { conversationName } from "../../conversation/markup/formats";
import type { Channel } from "../../core/records";
import { useChat } from "../../core/useChat";
import { notifyLevel } from "../../prefs/preferences";
import { Input, Label } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { Switch } from "../../ui/primitives/controls";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../ui/primitives/dialog";
import { toast } from "../../ui/toast";
import { channelRights, isMaker } from "./channelRights";
import { LeaveArchiveDialog } from "./LeaveArchiveDialog";
import { MemberList, memberListCount } from "./MemberList";
import { failureMessage } from "../people/openDm";
import { PeoplePicker } from "../people/PeoplePicker";
import "./channels.css";

export type ChannelDetailsDialogProps = {
  channel: Channel;
  onClose: () => void;
  start?: "add" | "leave";
};

const NOTIFY = ["default", "all", "mentions", "nothing"] as const;

function kindText(c: Channel): string {
  if (c.kind === "dm") return "Direct conversation";
  return c.isPrivate ? "Private channel" : "Public channel";
}

/** A conversation's topic, the user's own notification setting, its members, and leaving or archiving it. */
export function ChannelDetailsDialog({ channel: c, onClose, start }: ChannelDetailsDialogProps) {
  const { api, state } = useChat();
  const [topic, setTopic] = useState(c.topic ?? "");
  const [adding, setAdding] = useState<string[] | null>(start === "add" ? [] : null);
  const [confirm, setConfirm] = useState<"leave" | "archive" | null>(start === "leave" ? "leave" : null);
  const [busy, setBusy] = useState(false);
  const rights = channelRights(c, state.me, state.workspace.role);
  const maker = isMaker(c, state.me);
  const isChannel = c.kind === "channel";
  const count = memberListCount(c, false);
  const level = notifyLevel(state.prefs?.prefs);
  const notifyLabels: Record<(typeof NOTIFY)[number], string> = {
    default: `My default (${level})`,
    all: "Every new message",
    mentions: "Mentions & keywords",
    nothing: "Nothing",
  };

  const finish = async (call: () => Promise<unknown>, done: string, failed: string) => {
    setBusy(true);
    try {
      await call();
      toast.success(done);
      onClose();
    } catch (failure) {
      toast.error(failureMessage(failure, failed));
      setBusy(false);
    }
  };
  const notify = async (change: { notify: string } | { muted: boolean }) => {
    try {
      await api.channelNotifications(c.id, change as never);
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not change that."));
    }
  };

  return (
    <>
      <DialogHeader>
        <DialogTitle>{isChannel ? `#${c.name ?? ""}` : conversationName(c, state.me, state.people)}</DialogTitle>
        <DialogDescription>
          {kindText(c)} · {count} members
        </DialogDescription>
      </DialogHeader>
      {isChannel && (
        <div className="bv-details-topic">
          <Label htmlFor="bv-details-topic">Topic</Label>
          <div className="bv-details-topic-line">
            <Input id="bv-details-topic" value={topic} disabled={!c.isMember || c.archived} onChange={(e) => setTopic(e.target.value)} />
            <Button
              variant="outline"
              disabled={busy || topic === (c.topic ?? "")}
              onClick={() => void finish(() => api.updateChannel(c.id, { topic }), "Topic saved", "Could not save it.")}
            >
              Save
            </Button>
          </div>
        </div>
      )}
      {c.isMember && (
        <div className="bv-details-notify">
          <div className="bv-pref-row">
            <div className="bv-pref-row-text">
              <span className="bv-pref-row-title" id="bv-details-notify">
                Notify me about
              </span>
            </div>
            <select
              className="bv-select"
              aria-labelledby="bv-details-notify"
              value={NOTIFY.includes(c.notify as never) ? c.notify : "default"}
              onChange={(e) => void notify({ notify: e.target.value })}
            >
              {NOTIFY.map((n) => (
                <option key={n} value={n}>
                  {notifyLabels[n]}
                </option>
              ))}
            </select>
          </div>
          <div className="bv-pref-row">
            <div className="bv-pref-row-text">
              <span className="bv-pref-row-title" id="bv-details-mute">
                Mute
              </span>
              <span className="bv-pref-row-hint">Off the badge; quiet unless you are named.</span>
            </div>
            <Switch aria-labelledby="bv-details-mute" checked={c.muted === true} onCheckedChange={(on) => void notify({ muted: on })} />
          </div>
        </div>
      )}
      <MemberList channel={c} removable={rights.manageMembers} manage={rights.manageMembers} />
      {adding !== null && <PeoplePicker exclude={c.memberIds ?? []} selected={adding} onChange={setAdding} />}
      <DialogFooter>
        {rights.leave && (
          <Button variant="outline" onClick={() => setConfirm("leave")}>
            Leave
          </Button>
        )}
        {rights.archive && (
          <Button variant="outline" onClick={() => setConfirm("archive")}>
            {c.archived ? "Restore" : "Archive"}
          </Button>
        )}
        {rights.addPeople &&
          (adding === null ? (
            <Button onClick={() => setAdding([])}>Add people</Button>
          ) : (
            <Button
              disabled={busy || adding.length === 0}
              onClick={() => void finish(() => api.addMembers(c.id, adding), "Added", "Could not add them.")}
            >
              Add {adding.length}
            </Button>
          ))}
      </DialogFooter>
      {confirm && (
        <LeaveArchiveDialog
          channel={c}
          action={confirm}
          maker={maker}
          onSwitch={setConfirm}
          onCancel={() => setConfirm(null)}
          onDone={(message) => {
            setConfirm(null);
            toast.success(message);
            onClose();
          }}
        />
      )}
    </>
  );
}
