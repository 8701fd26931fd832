import { HashIcon, LockIcon, UserIcon, XIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { conversationName } from "../../conversation/markup/formats";
import { own } from "../../core/idMap";
import type { Person } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Input } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/primitives/overlays";
import { Avatar } from "../people/Avatar";
import { PersonName } from "../people/PersonName";
import { isUnsentDay, SEARCH_WHEN_CHOICES, type SearchFilters, type SearchWhen } from "./searchParams";
import { usePeopleLookup } from "../people/usePeopleLookup";

/** The most people the "From" list shows. */
export const FROM_LIST_MAX = 30;
export const UNSENT_DAY = "No such day: it is left out of the search.";

export type SearchFilterBarProps = { value: SearchFilters; onChange: (next: SearchFilters) => void };

/** Known people whose names hold the text (any case; all for an empty text), sorted by name. */
export function peopleMatching(people: Iterable<Person>, text: string, max = FROM_LIST_MAX): Person[] {
  const needle = text.trim().toLowerCase();
  return [...people]
    .filter((p) => typeof p.name === "string" && p.name.toLowerCase().includes(needle))
    .sort((a, b) => a.name.localeCompare(b.name))
    .slice(0, max);
}

/** The search's narrowing controls: who wrote it, when, and where. */
export function SearchFilterBar({ value, onChange }: SearchFilterBarProps) {
  const set = (change: Partial<SearchFilters>) => onChange({ ...value, ...change });
  return (
    <div className="bv-search-filters" role="group" aria-label="Narrow the search">
      <div className="bv-search-filters-row">
        <FromFilter from={value.from} onFrom={(from) => set({ from })} />
        <select
          className="bv-filter-select"
          aria-label="When"
          data-on={value.when !== "any" ? "" : undefined}
          value={value.when}
          onChange={(e) => set({ when: e.target.value as SearchWhen })}
        >
          {SEARCH_WHEN_CHOICES.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </select>
        <InFilter value={value.in} onIn={(id) => set({ in: id })} />
      </div>
      {value.when === "custom" && (
        <div className="bv-search-filters-row">
          <DayField label="From" aria="First day" value={value.start} max={value.end} onDay={(start) => set({ start })} />
          <DayField label="To" aria="Last day" value={value.end} min={value.start} onDay={(end) => set({ end })} />
        </div>
      )}
    </div>
  );
}

function DayField(props: { label: string; aria: string; value: string; min?: string; max?: string; onDay: (day: string) => void }) {
  const unsent = isUnsentDay(props.value);
  return (
    <label className="bv-filter-day" data-error={unsent ? "" : undefined}>
      <span>{props.label}</span>
      <input
        type="date"
        aria-label={props.aria}
        aria-invalid={unsent || undefined}
        value={props.value}
        min={props.min || undefined}
        max={props.max || undefined}
        onChange={(e) => props.onDay(e.target.value)}
      />
      {unsent && <span className="bv-filter-error">{UNSENT_DAY}</span>}
    </label>
  );
}

function FromFilter({ from, onFrom }: { from: string | null; onFrom: (id: string | null) => void }) {
  const { state } = useChat();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  usePeopleLookup(text);
  const chosen = from ? own(state.people, from) : undefined;
  const list = useMemo(() => peopleMatching(Object.values(state.people).filter((p): p is Person => !!p), text), [state.people, text]);
  return (
    <span className="bv-filter-from">
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger asChild>
          <Button variant="outline" size="sm" title="From" data-on={from ? "" : undefined}>
            <UserIcon aria-hidden="true" />
            {from ? `From ${chosen?.name || "Someone"}` : "From anyone"}
          </Button>
        </PopoverTrigger>
        <PopoverContent className="bv-filter-people" align="start">
          <Input placeholder="Find a person" aria-label="Find a person" value={text} autoFocus onChange={(e) => setText(e.target.value)} />
          <div className="bv-filter-people-list" role="list">
            {list.map((p) => (
              <button
                key={p.userId}
                type="button"
                role="listitem"
                className="bv-filter-person"
                onClick={() => {
                  onFrom(p.userId);
                  setOpen(false);
                  setText("");
                }}
              >
                <Avatar person={p} size={20} />
                <PersonName person={p} me={p.userId === state.me} />
              </button>
            ))}
          </div>
          {list.length === 0 && <p className="bv-filter-note">Nobody by that name.</p>}
          {text.trim() === "" && <p className="bv-filter-note">Type a name to find anybody in the workspace.</p>}
        </PopoverContent>
      </Popover>
      {from && (
        <Button variant="ghost" size="icon-xs" aria-label="Clear From" onClick={() => onFrom(null)}>
          <XIcon aria-hidden="true" />
        </Button>
      )}
    </span>
  );
}

function InFilter({ value, onIn }: { value: string | null; onIn: (id: string | null) => void }) {
  const { state } = useChat();
  const id = value ?? state.active;
  const c = id ? own(state.channels, id) : undefined;
  if (!id || !c) return null;
  const on = value === id;
  const name = c.kind === "dm" ? conversationName(c, state.me, state.people) : c.name;
  return (
    <Button variant="outline" size="sm" aria-pressed={on} data-on={on ? "" : undefined} onClick={() => onIn(on ? null : id)}>
      {c.kind === "dm" ? null : c.isPrivate ? <LockIcon aria-hidden="true" /> : <HashIcon aria-hidden="true" />}
      In {name}
    </Button>
  );
}
