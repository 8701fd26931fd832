import type { Person } from "../../core/records";
import { mergeClasses } from "../../ui/classes";

export type PersonNameProps = {
  person: Pick<Person, "name"> & Partial<Pick<Person, "title">>;
  me?: boolean;
  className?: string;
};

/** The name in bold, " (you)" for the user, and the title on a second line. */
export function PersonName({ person, me, className }: PersonNameProps) {
  const title = typeof person.title === "string" && person.title.trim() !== "" ? person.title : null;
  return (
    <span className={mergeClasses("bv-person-name", className)}>
      <span className="bv-person-name-line">
        <b>{person.name}</b>
        {me && " (you)"}
      </span>
      {title && <span className="bv-person-title">{title}</span>}
    </span>
  );
}
