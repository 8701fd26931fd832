import { useState } from "react";
import { own } from "../../core/idMap";
import { useChat } from "../../core/useChat";
import { Input } from "../../ui/primitives/basic";
import { Checkbox } from "../../ui/primitives/controls";
import { Avatar } from "./Avatar";
import { LoadMore } from "../lists/LoadMore";
import { PersonName } from "./PersonName";
import { usePeoplePages } from "./usePeoplePages";

export type PeoplePickerProps = {
  exclude?: readonly string[];
  selected: readonly string[];
  onChange: (ids: string[]) => void;
};

/** A searchable checklist of the workspace's people, the user first. */
export function PeoplePicker({ exclude = [], selected, onChange }: PeoplePickerProps) {
  const { state } = useChat();
  const [text, setText] = useState("");
  const list = usePeoplePages(text);
  const shown = list.items
    .filter((p) => !exclude.includes(p.userId))
    .map((p) => own(state.people, p.userId) ?? p)
    .sort((a, b) => (a.userId === state.me ? -1 : b.userId === state.me ? 1 : 0));

  const toggle = (id: string, on: boolean) =>
    onChange(on ? [...selected.filter((s) => s !== id), id] : selected.filter((s) => s !== id));

  return (
    <div className="bv-people-picker">
      <Input
        autoFocus
        placeholder="Search people"
        aria-label="Search people"
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <ul className="bv-person-list">
        {shown.map((p) => (
          <li key={p.userId}>
            <label className="bv-person-row">
              <Checkbox checked={selected.includes(p.userId)} onCheckedChange={(on) => toggle(p.userId, on === true)} />
              <Avatar person={p} size={26} online={state.online.has(p.userId)} />
              <PersonName person={p} me={p.userId === state.me} />
              <span className="bv-person-role">{p.role}</span>
            </label>
          </li>
        ))}
      </ul>
      {list.hasMore && <LoadMore onMore={list.more} loading={list.loading} />}
      {shown.length === 0 && !list.loading && (
        <p className="bv-person-empty">{text.trim() ? `Nobody matches “${text.trim()}”.` : "Nobody else here yet."}</p>
      )}
    </div>
  );
}
