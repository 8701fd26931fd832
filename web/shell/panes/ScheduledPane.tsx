import { ClockIcon, SendIcon, Trash2Icon } from "lucide-react";
import { useRef, useState } from "react";
import { displayPrefs } from "../../conversation/markup/formats";
import { renderMessageText } from "../../conversation/markup/render";
import { own } from "../../core/idMap";
import { outbox as pageOutbox, type Outbox } from "../../core/outbox";
import type { ScheduledMessage } from "../../core/records";
import { useChat } from "../../core/useChat";
import { MascotView } from "../../ui/brand/MascotView";
import { Button } from "../../ui/primitives/button";
import { toast } from "../../ui/toast";
import { failureMessage } from "../people/openDm";
import { PickTimeDialog } from "../time/PickTimeDialog";
import { sendNow } from "./sendNow";
import { Spinner } from "../lists/Spinner";
import { whenText } from "../time/time";
import { ConversationLabel } from "./ConversationLabel";
import { PaneFrame, PaneHeader } from "./PaneHeader";
import "./panes.css";

export const ACTION_FAILED = "That did not work.";

/** The user's scheduled messages: send now, change the time, or delete. */
export function ScheduledPane({ outbox = pageOutbox }: { outbox?: Pick<Outbox, "send"> }) {
  const { state } = useChat();
  const list = state.scheduled;
  return (
    <PaneFrame
      kind="scheduled"
      label="Scheduled"
      head={<PaneHeader icon={<ClockIcon />} title="Scheduled" sub={list ? `${list.length} to send` : undefined} />}
    >
      {list === null ? (
        <p className="bv-pane-note">
          <Spinner /> Loading
        </p>
      ) : list.length === 0 ? (
        <div className="bv-empty bv-empty-small">
          <MascotView mood="sprint" className="bv-empty-mascot" />
          <p>Nothing scheduled. Use the arrow beside Send to send a message later.</p>
        </div>
      ) : (
        <ul className="bv-pane-list">
          {list.map((s) => (
            <ScheduledItem key={s.id} entry={s} outbox={outbox} />
          ))}
        </ul>
      )}
    </PaneFrame>
  );
}

function ScheduledItem({ entry, outbox }: { entry: ScheduledMessage; outbox: Pick<Outbox, "send"> }) {
  const { api, state, dispatch } = useChat();
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const [picking, setPicking] = useState(false);
  const failed = !!entry.failedAt;
  const clock24 = displayPrefs.clock24;

  const reload = () =>
    api.scheduled().then(
      (next) => dispatch({ type: "scheduled", list: Array.isArray(next) ? next : [] }),
      () => {},
    );

  /** Runs one action at a time; its buttons stay disabled meanwhile. */
  const act = async (action: () => Promise<string | null>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      const done = await action();
      if (done !== null) toast.saved(done);
      await reload();
    } catch (failure) {
      toast.error(failureMessage(failure, ACTION_FAILED));
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const onSendNow = () =>
    act(async () => {
      const outcome = await sendNow(entry, {
        api,
        send: (e, clientId) => {
          const self = own(state.people, state.me);
          outbox.send({
            channelId: e.channelId,
            threadId: e.threadId,
            body: e.body,
            clientId,
            me: { userId: state.me, name: self?.name || "You", image: self?.image ?? null },
          });
        },
      });
      if (outcome.kind === "failed") throw outcome.failure;
      return outcome.kind === "sent" ? "Sent" : null;
    });

  const onDelete = () =>
    act(async () => {
      await api.unschedule(entry.id);
      return "Scheduled message deleted";
    });

  const onPick = (at: Date) =>
    act(async () => {
      await api.reschedule(entry.id, { sendAt: at });
      return `Rescheduled for ${whenText(at, clock24)}`;
    });

  return (
    <li className="bv-pane-entry bv-scheduled" data-failed={failed ? "" : undefined} data-busy={busy ? "" : undefined}>
      <div className="bv-pane-item bv-scheduled-item">
        <span className="bv-pane-item-place">
          <ConversationLabel channelId={entry.channelId} />
          <span className="bv-pane-item-when">
            · {entry.threadId ? "in thread · " : ""}
            {whenText(entry.sendAt, clock24)}
          </span>
        </span>
        <span className="bv-digest-text">
          {renderMessageText(entry.body, { me: state.me, people: state.people, channels: state.channels, inline: true })}
        </span>
        {failed && <span className="bv-scheduled-error">Not sent: {entry.error || "it could not be sent."}</span>}
        <span className="bv-scheduled-actions">
          <Button variant="outline" size="xs" disabled={busy} onClick={onSendNow}>
            <SendIcon aria-hidden="true" /> Send now
          </Button>
          <Button variant="outline" size="xs" disabled={busy} onClick={() => setPicking(true)}>
            <ClockIcon aria-hidden="true" />
            {failed ? "Try again at…" : "Change time"}
          </Button>
          <Button variant="ghost" size="xs" disabled={busy} onClick={onDelete}>
            <Trash2Icon aria-hidden="true" /> Delete
          </Button>
        </span>
      </div>
      <PickTimeDialog
        open={picking}
        onOpenChange={setPicking}
        title="Change time"
        description="When it should be sent."
        confirm="Reschedule"
        clock24={clock24}
        onPick={onPick}
      />
    </li>
  );
}
