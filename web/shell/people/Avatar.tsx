import { useState } from "react";
import type { Person } from "../../core/records";
import { mergeClasses } from "../../ui/classes";
import { avatarLevel } from "./avatarLevel";
import { presenceOf } from "./presence";
import "./people.css";

export type AvatarPerson = Partial<Pick<Person, "name" | "image" | "role" | "level" | "status" | "away">>;

export type AvatarProps = {
  person?: AvatarPerson | null;
  /** The name to show when there is no person (or it has none). */
  name?: string | null;
  size?: number;
  /** Given: a presence dot follows, lit when online. */
  online?: boolean;
  away?: boolean;
  speaking?: boolean;
  className?: string;
  /** Inside a control named in words of its own: the face is hidden from assistive technology. */
  decorative?: boolean;
};

/** The size from which the presence glyph shows on the face. */
const GLYPH_FROM_SIZE = 24;

/**
 * Up to two initials, one per word: empty words (several spaces, a leading
 * blank) are skipped and each initial is a whole code point, never half of a
 * surrogate pair.
 */
export function initialsOf(name: string): string {
  return name
    .split(" ")
    .filter((word) => word !== "")
    .slice(0, 2)
    .map((word) => String.fromCodePoint(word.codePointAt(0)!).toUpperCase())
    .join("");
}

/** Only pictures on the web are shown: the page admits https images alone, anything else shows the initials. */
export function pictureOf(image: unknown): string | null {
  return typeof image === "string" && /^https?:\/\//i.test(image) ? image : null;
}

/** The face of a person: picture or initials, frame level, presence dot and glyph. */
export function Avatar({ person, name, size = 32, online, away, speaking, className, decorative }: AvatarProps) {
  const shown = (typeof person?.name === "string" && person.name) || name || "?";
  const picture = pictureOf(person?.image);
  // The picture that failed to load; a new one is tried again.
  const [broken, setBroken] = useState<string | null>(null);
  const level = avatarLevel(person as Pick<Person, "role" | "level">);
  const state = presenceOf(person as Pick<Person, "status">);
  const isAway = away ?? person?.away === true;
  const showPicture = picture !== null && broken !== picture;

  return (
    <span
      className={mergeClasses("bv-face", className)}
      style={{ width: size, height: size, fontSize: Math.round(size * 0.38) }}
      title={state ? `${shown} · ${state.words}` : shown}
      data-speaking={speaking ? "" : undefined}
      data-level={level > 0 ? level : undefined}
      aria-hidden={decorative ? "true" : undefined}
    >
      {showPicture ? (
        <img className="bv-face-img" src={picture} alt="" draggable={false} onError={() => setBroken(picture)} />
      ) : (
        <span className="bv-face-initials" aria-hidden="true">
          {initialsOf(shown)}
        </span>
      )}
      {state && size >= GLYPH_FROM_SIZE && (
        <span className="bv-face-glyph" role="img" aria-label={state.words}>
          {state.glyph}
        </span>
      )}
      {online !== undefined && (
        <span
          className="bv-dot"
          data-on={online && !isAway ? "" : undefined}
          data-away={online && isAway ? "" : undefined}
          data-dnd={person?.status === "dnd" ? "" : undefined}
        />
      )}
    </span>
  );
}
