import { SearchIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { dayLabel, formatTime } from "../../conversation/markup/formats";
import { own } from "../../core/idMap";
import type { Message } from "../../core/records";
import { useChat } from "../../core/useChat";
import { MascotView } from "../../ui/brand/MascotView";
import { Button } from "../../ui/primitives/button";
import { failureMessage } from "../people/openDm";
import { EMPTY_FILTERS, filterIsSet, searchParams, type SearchFilters } from "./searchParams";
import { Spinner } from "../lists/Spinner";
import { ConversationLabel } from "./ConversationLabel";
import { DigestText } from "./MessageDigest";
import { PaneFrame, PaneHeader } from "./PaneHeader";
import { SearchFilterBar } from "./SearchFilterBar";
import { Avatar } from "../people/Avatar";
import "./panes.css";

export const SEARCH_FAILED = "The search did not work.";

/** Messages matching one query, narrowed by the filters; made anew for each query. */
export function SearchPane({ q }: { q: string }) {
  const { api } = useChat();
  const [filters, setFilters] = useState<SearchFilters>(EMPTY_FILTERS);
  const [results, setResults] = useState<Message[] | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const call = useRef(0);
  // Filters count as changed only when their text does.
  const filterKey = JSON.stringify(filters);
  const latest = useRef(filters);
  latest.current = filters;

  useEffect(() => {
    const n = ++call.current;
    setLoading(true);
    setError(null);
    api.search(q, searchParams(latest.current)).then(
      (list) => {
        if (n !== call.current) return;
        setResults(Array.isArray(list) ? list : []);
        setLoading(false);
      },
      (failure: unknown) => {
        if (n !== call.current) return;
        setError(failureMessage(failure, SEARCH_FAILED));
        setLoading(false);
      },
    );
  }, [api, q, filterKey]);

  const quoted = `“${q}”`;
  // A failure shows above the last results, which stay.
  const failed = error !== null && (
    <div className="bv-empty bv-empty-small">
      <MascotView mood="oops" className="bv-empty-mascot" />
      <p role="alert">{error}</p>
    </div>
  );
  let body;
  if (error !== null && !results?.length) {
    body = failed;
  } else if (results === null) {
    body = (
      <div className="bv-empty bv-empty-small">
        <MascotView mood="search" className="bv-empty-mascot" />
        <p>
          <Spinner /> Scanning
        </p>
      </div>
    );
  } else if (results.length === 0) {
    body = (
      <div className="bv-empty bv-empty-small">
        <MascotView mood="shrug" className="bv-empty-mascot" />
        <p>
          No messages match {quoted}
          {filterIsSet(filters) && " with these filters"}.
        </p>
        {filterIsSet(filters) && (
          <Button variant="outline" size="sm" onClick={() => setFilters(EMPTY_FILTERS)}>
            Clear the filters
          </Button>
        )}
      </div>
    );
  } else {
    body = (
      <>
        {failed}
        <ul className="bv-pane-list">
          {results.map((m) => (
            <li key={m.id}>
              <SearchResult m={m} q={q} />
            </li>
          ))}
        </ul>
      </>
    );
  }
  return (
    <PaneFrame kind="search" label="Search" head={<PaneHeader icon={<SearchIcon />} title="Search" sub={quoted} />}>
      <SearchFilterBar value={filters} onChange={setFilters} />
      {loading && results !== null && (
        <p className="bv-pane-note">
          <Spinner /> Narrowing
        </p>
      )}
      {body}
    </PaneFrame>
  );
}

/** Where and when the message was written, as a list item's first line. */
export function PlaceLine({ m, unknown }: { m: Message; unknown?: string }) {
  return (
    <span className="bv-pane-item-place">
      <ConversationLabel channelId={m.channelId} unknown={unknown} />
      <span className="bv-pane-item-when">
        · {dayLabel(m.createdAt)} {formatTime(m.createdAt)}
        {m.threadId && " · in thread"}
      </span>
    </span>
  );
}

function SearchResult({ m, q }: { m: Message; q: string }) {
  const { state, openMessage } = useChat();
  const person = own(state.people, m.senderId);
  const name = person?.name || m.sender?.name || "Someone";
  return (
    <button type="button" className="bv-pane-item" onClick={() => openMessage(m.id)}>
      <PlaceLine m={m} />
      <span className="bv-digest">
        <Avatar person={person} name={name} size={26} />
        <span className="bv-digest-main">
          <b className="bv-digest-name">{name}</b>
          <DigestText m={m} highlight={q} />
        </span>
      </span>
    </button>
  );
}
