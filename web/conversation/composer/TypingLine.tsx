// Who else is writing in this conversation or thread, above the composer.
import { Fragment, type ReactNode } from "react";
import { displayName } from "../markup/formats";
import "./composer.css";

export type TypingEntry = { name: string; at: number };
export type Typer = { userId: string; name: string };

/** How many typers show their faces. */
const FACES = 3;

/** The scope's typing entries as typers, in arrival order, without the user. */
export function typersOf(entries: Readonly<Record<string, TypingEntry | undefined>> | undefined, me: string): Typer[] {
  if (!entries) return [];
  const out: Typer[] = [];
  for (const userId of Object.keys(entries)) {
    const entry = entries[userId];
    if (userId === me || !entry || typeof entry.name !== "string") continue;
    out.push({ userId, name: entry.name });
  }
  return out;
}

/** The sentence, with the names as bold parts. */
export function typingSentence(typers: readonly Typer[]): ReactNode[] {
  const name = (t: Typer) => <b key={t.userId}>{displayName(t.name)}</b>;
  if (typers.length === 0) return [];
  if (typers.length === 1) return [name(typers[0]), " is typing…"];
  if (typers.length === 2) return [name(typers[0]), " and ", name(typers[1]), " are typing…"];
  return [name(typers[0]), ", ", name(typers[1]), " and ", String(typers.length - 2), " more are typing…"];
}

export type TypingLineProps = {
  typers: readonly Typer[];
  /** A typer's face (the people view's avatar at 22 px). */
  avatar?: (typer: Typer) => ReactNode;
};

/** Always present, so screen readers hear it as a polite live region. */
export function TypingLine({ typers, avatar }: TypingLineProps) {
  const on = typers.length > 0;
  return (
    <div className="bv-typing" role="status" aria-live="polite" data-on={on ? "" : undefined}>
      {on && (
        <>
          {avatar && (
            <span className="bv-typing-faces" aria-hidden="true">
              {typers.slice(0, FACES).map((t) => (
                <Fragment key={t.userId}>{avatar(t)}</Fragment>
              ))}
            </span>
          )}
          <span className="bv-typing-dots" aria-hidden="true">
            <i />
            <i />
            <i />
          </span>
          <span className="bv-typing-text">{typingSentence(typers)}</span>
        </>
      )}
    </div>
  );
}
