import { BellIcon, XIcon } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import type { Reminder } from "../../core/records";
import { useChat } from "../../core/useChat";
import { displayPrefs } from "../../conversation/markup/formats";
import { Button } from "../../ui/primitives/button";
import { toast } from "../../ui/toast";
import { failureMessage } from "../people/openDm";
import { whenText } from "../time/time";
import { ConversationLabel } from "./ConversationLabel";
import { MessageDigest } from "./MessageDigest";

export const CANCEL_FAILED = "Could not cancel the reminder.";

function isReminder(r: unknown): r is Reminder {
  const x = r as Reminder | null;
  return !!x && typeof x.id === "string" && !!x.message && typeof x.message.id === "string";
}

/** The user's reminders on top of the saved pane; nothing while there are none. */
export function RemindersList() {
  const { api, state, openMessage } = useChat();
  const changed = state.remindersChanged;
  const [list, setList] = useState<Reminder[]>([]);
  const clock24 = displayPrefs.clock24;

  const load = useCallback(() => {
    let current = true;
    api.reminders().then(
      (answer) => current && setList(Array.isArray(answer) ? answer.filter(isReminder) : []),
      () => current && setList([]),
    );
    return () => {
      current = false;
    };
  }, [api]);
  // Loaded again whenever a reminder is set here or fires (the service drops it then).
  useEffect(load, [load, changed]);

  if (list.length === 0) return null;
  const cancel = (r: Reminder) =>
    api.unremind(r.id).then(
      () => {
        toast.saved("Reminder cancelled");
        load();
      },
      (failure: unknown) => toast.error(failureMessage(failure, CANCEL_FAILED)),
    );
  return (
    <section className="bv-reminders" aria-label="Reminders">
      <h3 className="bv-pane-label">Reminders</h3>
      <ul className="bv-pane-list">
        {list.map((r) => (
          <li key={r.id} className="bv-pane-entry">
            <button type="button" className="bv-pane-item" onClick={() => openMessage(r.message.id)}>
              <span className="bv-pane-item-place">
                <BellIcon aria-hidden="true" className="bv-pane-item-icon" />
                <span className="bv-pane-item-when">{whenText(r.remindAt, clock24)} · </span>
                <ConversationLabel channelId={r.message.channelId} />
              </span>
              <MessageDigest m={r.message} />
            </button>
            <Button variant="ghost" size="icon-xs" className="bv-pane-item-action" aria-label="Cancel reminder" onClick={() => cancel(r)}>
              <XIcon aria-hidden="true" />
            </Button>
          </li>
        ))}
      </ul>
    </section>
  );
}
