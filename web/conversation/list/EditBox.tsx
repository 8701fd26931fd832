import { useEffect, useRef, useState } from "react";
import type { Message } from "../../core/records";
import { useRow } from "../../core/useRow";
import { Button } from "../../ui/primitives/button";
import { toast } from "../../ui/toast";
import { failureMessage } from "../../shell/people/openDm";
import { LengthCounter } from "../composer/LengthCounter";
import { decodeForEdit, encodeEdited } from "../markup/mentions";
import { isTooLong } from "../markup/outgoing";
import { editOutcome } from "./rowActions";

/** The box in which the user edits an own message in place. */
export function EditBox({ m, onDone }: { m: Message; onDone: () => void }) {
  const { api, state } = useRow();
  // The stored text as the box shows it, kept to tell what the user changed.
  const [source] = useState(() => decodeForEdit(m.body ?? "", state.people));
  const [text, setText] = useState(source.text);
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLTextAreaElement>(null);
  const people = Object.values(state.people).filter((p) => p !== undefined);
  const length = encodeEdited(source, text, people).length;

  useEffect(() => {
    const el = field.current;
    if (!el) return;
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
  }, []);

  const save = async () => {
    const outcome = editOutcome(text, source, state.people);
    if (outcome.kind === "tooLong" || busy) return;
    if (outcome.kind === "leave") {
      onDone();
      return;
    }
    setBusy(true);
    try {
      await api.edit(m.id, outcome.body);
      onDone();
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not save the edit."));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="bv-edit-box">
      <textarea
        ref={field}
        className="bv-textarea"
        aria-label="Edit message"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          // Enter while an input method composes picks its candidate, never saves.
          if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing && e.keyCode !== 229) {
            e.preventDefault();
            void save();
          } else if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            onDone();
          }
        }}
      />
      <div className="bv-edit-bar">
        <LengthCounter length={length} />
        <Button variant="ghost" size="sm" onClick={onDone}>
          Cancel
        </Button>
        <Button size="sm" disabled={isTooLong(length) || busy} onClick={() => void save()}>
          Save
        </Button>
      </div>
    </div>
  );
}
