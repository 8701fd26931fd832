// The people an "@" query offers, above the composer.
import type { ReactNode } from "react";
import type { Person } from "../../core/records";
import { Avatar } from "../../shell/people/Avatar";
import { displayName } from "../markup/formats";

export type MentionPopupProps = {
  people: readonly Person[];
  /** The highlighted candidate. */
  active: number;
  online: ReadonlySet<string>;
  /** A face other than the people view's avatar (which brings its own online dot). */
  avatar?: (person: Pick<Person, "userId" | "name" | "image">, size: number) => ReactNode;
  onPick(person: Person): void;
};

export function MentionPopup({ people, active, online, avatar, onPick }: MentionPopupProps) {
  return (
    <div className="bv-mention-popup" role="listbox" aria-label="People" data-hud="panel">
      {people.map((person, i) => (
        <div
          key={person.userId}
          role="option"
          aria-selected={i === active}
          data-active={i === active ? "" : undefined}
          className="bv-mention-option"
          // Pressing picks, before the field could lose its focus.
          onMouseDown={(event) => {
            event.preventDefault();
            onPick(person);
          }}
        >
          <span className="bv-mention-face" data-on={avatar && online.has(person.userId) ? "" : undefined}>
            {avatar ? avatar(person, 20) : <Avatar person={person} size={20} online={online.has(person.userId)} />}
          </span>
          <span className="bv-mention-name">{displayName(person.name)}</span>
          {person.role && <span className="bv-mention-role">{person.role}</span>}
        </div>
      ))}
    </div>
  );
}
