import { useRef, useState } from "react";
import type { EditEntry } from "../../core/records";
import { useRow, useRowServices } from "../../core/useRow";
import { prefFlag } from "../../prefs/preferences";
import { failureMessage } from "../../shell/people/openDm";
import { whenText } from "../../shell/time/time";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/primitives/overlays";
import { renderMessageText } from "../markup/render";

/** The "(edited)" mark of an own message, opening the versions before each edit. */
export function EditHistory({ messageId }: { messageId: string }) {
  const { api } = useRowServices();
  const [entries, setEntries] = useState<EditEntry[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const asked = useRef(false);

  const onOpenChange = (open: boolean) => {
    if (!open || asked.current) return;
    asked.current = true;
    api.edits(messageId).then(
      (answer) => setEntries(Array.isArray(answer?.previous) ? answer.previous : []),
      (failure: unknown) => setError(failureMessage(failure, "Could not load its history.")),
    );
  };

  return (
    <Popover onOpenChange={onOpenChange}>
      <PopoverTrigger asChild>
        <button type="button" className="bv-edited" aria-label="Edit history">
          (edited)
        </button>
      </PopoverTrigger>
      <PopoverContent className="bv-edit-history">
        <h4>Before each edit</h4>
        {error ? (
          <p>{error}</p>
        ) : entries === null ? (
          <p>Loading…</p>
        ) : entries.length === 0 ? (
          <p>Edited before history was kept.</p>
        ) : (
          <Versions entries={entries} />
        )}
      </PopoverContent>
    </Popover>
  );
}

/** The versions before each edit; made only while the popover is open, so only then does it follow every change. */
function Versions({ entries }: { entries: readonly EditEntry[] }) {
  const { state } = useRow();
  const clock24 = prefFlag(state.prefs?.prefs ?? {}, "appearance", "clock24");
  return (
    <ol>
      {entries.map((e, i) => (
        <li key={i}>
          <span className="bv-edit-when">{whenText(e.editedAt, clock24)}</span>
          <div className="bv-edit-text">
            {e.body ? renderMessageText(e.body, { me: state.me, people: state.people, channels: state.channels }) : <i>No words</i>}
          </div>
        </li>
      ))}
    </ol>
  );
}
