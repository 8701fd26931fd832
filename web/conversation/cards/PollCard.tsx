import { CheckIcon, ListChecksIcon, LockIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { own } from "../../core/idMap";
import type { Message, PollPayload } from "../../core/records";
import { useRowPeople, useRowSelect, useRowServices } from "../../core/useRow";
import { failureMessage } from "../../shell/people/openDm";
import { Button } from "../../ui/primitives/button";
import { Hint } from "../../ui/primitives/overlays";
import { toast } from "../../ui/toast";
import { displayName } from "../markup/formats";
import { mayClose, nextSelection, percentOf, votersTitle } from "./pollRules";
import "./cards.css";

/** Everybody who voted, in the order of the options. */
function votersOf(poll: PollPayload | null): string[] {
  const ids = new Set<string>();
  for (const list of Object.values(poll?.voters ?? {})) for (const id of Array.isArray(list) ? list : []) if (typeof id === "string") ids.add(id);
  return [...ids];
}

/** A poll: vote for one or several options, see the counts, and close it when allowed. */
export function PollCard({ m }: { m: Message }) {
  const { dispatch, api } = useRowServices();
  const me = useRowSelect((s) => s.me);
  const myRole = useRowSelect((s) => own(s.channels, m.channelId)?.myRole);
  const poll = m.payload as PollPayload | null;
  const people = useRowPeople(useMemo(() => votersOf(poll), [poll]));
  const [busy, setBusy] = useState(false);
  if (!poll) return null;
  const mine = poll.mine ?? [];
  const total = poll.total ?? Object.values(poll.counts ?? {}).reduce((a, b) => a + b, 0);
  const nameOf = (id: string) => {
    const p = own(people, id);
    return p ? displayName(p.name) : undefined;
  };

  const vote = (option: string) => {
    if (poll.closed || busy) return;
    setBusy(true);
    api.votePoll(m.id, nextSelection(poll, option)).then(
      (answer) => {
        dispatch({ type: "upsert", message: answer });
        setBusy(false);
      },
      (failure: unknown) => {
        toast.error(failureMessage(failure, "That vote did not count."));
        setBusy(false);
      },
    );
  };
  const close = () => {
    if (busy) return;
    setBusy(true);
    api.closePoll(m.id).then(
      (answer) => {
        dispatch({ type: "upsert", message: answer });
        setBusy(false);
      },
      (failure: unknown) => {
        toast.error(failureMessage(failure, "Could not close it."));
        setBusy(false);
      },
    );
  };

  return (
    <div className="bv-poll" data-closed={poll.closed ? "" : undefined}>
      <div className="bv-poll-head">
        <ListChecksIcon aria-hidden="true" />
        <b className="bv-poll-question">{poll.question}</b>
        {poll.closed && (
          <span className="bv-poll-closed">
            <LockIcon aria-hidden="true" /> Closed
          </span>
        )}
      </div>
      <div className="bv-poll-options" role={poll.multiple ? "group" : "radiogroup"} aria-label={poll.question}>
        {poll.options.map((option) => {
          const count = poll.counts?.[option.id] ?? 0;
          const percent = percentOf(count, total);
          const chosen = mine.includes(option.id);
          return (
            // Who voted shows in the frame's own hint: a native tooltip would stay drawn over what opens next.
            <Hint key={option.id} label={votersTitle(count, poll.voters?.[option.id] ?? [], me, nameOf)}>
              <button
                type="button"
                className="bv-poll-option"
                role={poll.multiple ? "checkbox" : "radio"}
                aria-checked={chosen}
                data-mine={chosen ? "" : undefined}
                data-option={option.id}
                disabled={poll.closed || busy}
                onClick={() => vote(option.id)}
              >
                <span className="bv-poll-bar" aria-hidden="true">
                  <span style={{ width: `${percent}%` }} />
                </span>
                <span className="bv-poll-line">
                  {chosen && <CheckIcon aria-hidden="true" className="bv-poll-check" />}
                  <span className="bv-poll-text">{option.text}</span>
                  <span className="bv-poll-count">
                    {count} · {percent}%
                  </span>
                </span>
              </button>
            </Hint>
          );
        })}
      </div>
      <div className="bv-poll-foot">
        <span>
          {total} {total === 1 ? "vote" : "votes"} · {poll.multiple ? "choose any" : "choose one"}
        </span>
        {mayClose(poll, m.senderId, me, myRole) && (
          <Button variant="outline" size="xs" disabled={busy} onClick={close}>
            Close poll
          </Button>
        )}
      </div>
    </div>
  );
}
