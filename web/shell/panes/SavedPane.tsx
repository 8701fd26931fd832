import { BookmarkIcon, BookmarkMinusIcon } from "lucide-react";
import { useEffect, useState } from "react";
import type { Message } from "../../core/records";
import { useChat } from "../../core/useChat";
import { MascotView } from "../../ui/brand/MascotView";
import { Button } from "../../ui/primitives/button";
import { failureMessage } from "../people/openDm";
import { Spinner } from "../lists/Spinner";
import { MessageDigest } from "./MessageDigest";
import { PaneFrame, PaneHeader } from "./PaneHeader";
import { RemindersList } from "./RemindersList";
import { PlaceLine } from "./SearchPane";
import "./panes.css";

export const SAVED_FAILED = "Could not load the saved messages.";
export const REMOVE_FAILED = "Could not remove it.";

/** Saved messages, with the reminders on top; loaded again whenever the saved count changes. */
export function SavedPane() {
  const { api, state, dispatch, openMessage } = useChat();
  const [list, setList] = useState<Message[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const count = state.saved?.size ?? null;

  useEffect(() => {
    let current = true;
    api.saved().then(
      (answer) => {
        if (!current) return;
        setList(Array.isArray(answer) ? answer : []);
        setError(null);
      },
      (failure: unknown) => current && setError(failureMessage(failure, SAVED_FAILED)),
    );
    return () => {
      current = false;
    };
  }, [api, count]);

  const remove = (m: Message) =>
    api.save(m.id, false).then(
      () => dispatch({ type: "save", messageId: m.id, on: false }),
      (failure: unknown) => setError(failureMessage(failure, REMOVE_FAILED)),
    );

  let body;
  if (list === null && error === null) {
    body = (
      <p className="bv-pane-note">
        <Spinner /> Loading
      </p>
    );
  } else if (list !== null && list.length === 0) {
    body = (
      <div className="bv-empty bv-empty-small">
        <MascotView mood="saved" className="bv-empty-mascot" />
        <p>Nothing saved yet. Save a message from its ⋯ menu to come back to it here.</p>
      </div>
    );
  } else if (list !== null) {
    body = (
      <ul className="bv-pane-list">
        {list.map((m) => (
          <li key={m.id} className="bv-pane-entry">
            <button type="button" className="bv-pane-item" onClick={() => openMessage(m.id)}>
              <PlaceLine m={m} />
              <MessageDigest m={m} withTime={false} />
            </button>
            <Button variant="ghost" size="icon-xs" className="bv-pane-item-action" aria-label="Remove from saved" onClick={() => remove(m)}>
              <BookmarkMinusIcon aria-hidden="true" />
            </Button>
          </li>
        ))}
      </ul>
    );
  }
  return (
    <PaneFrame kind="saved" label="Saved" head={<PaneHeader icon={<BookmarkIcon />} title="Saved" sub={list ? `${list.length} for later` : undefined} />}>
      <RemindersList />
      {error !== null && (
        <p className="bv-pane-error" role="alert">
          {error}
        </p>
      )}
      {body}
    </PaneFrame>
  );
}
