import { useEffect, useState } from "react";
import { outbox } from "../../core/outbox";
import type { Message } from "../../core/records";
import { Button } from "../../ui/primitives/button";
import { useOnline } from "../useOnline";

/** A message being sent says so only after this long. */
export const SENDING_NOTE_MS = 1_500;

export const WAITING_TEXT = "Waiting for connection — it sends by itself when you're back online.";

/** The state of an unsent message: failed with Retry and Delete, or still on its way. */
export function PendingNote({ m }: { m: Message }) {
  const online = useOnline();
  const [late, setLate] = useState(false);
  const sending = m.pending === "sending";
  useEffect(() => {
    if (!sending) return;
    setLate(false);
    const timer = setTimeout(() => setLate(true), SENDING_NOTE_MS);
    return () => clearTimeout(timer);
  }, [sending]);

  if (m.pending === "failed") {
    return (
      <div className="bv-pending-note" data-failed="">
        <span>
          Not sent{m.error ? ` · ${m.error}` : ""}
        </span>
        <Button variant="ghost" size="xs" onClick={() => outbox.retry(m)}>
          Retry
        </Button>
        <Button variant="ghost" size="xs" onClick={() => outbox.discard(m)}>
          Delete
        </Button>
      </div>
    );
  }
  if (!sending) return null;
  if (!online) return <div className="bv-pending-note">{WAITING_TEXT}</div>;
  return late ? <div className="bv-pending-note">Sending…</div> : null;
}
