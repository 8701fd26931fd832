import type { Person } from "../../core/records";

export const TOP_AVATAR_LEVEL = 4;
/** The frame every workspace owner wears, whatever the level field says. */
const OWNER_LEVEL = 3;

/** The avatar-frame level, 0..4: owners 3, anybody else their level rounded and clamped, 0 when it is no number. */
export function avatarLevel(person: Pick<Person, "role" | "level"> | null | undefined): number {
  if (!person) return 0;
  if (person.role === "owner") return OWNER_LEVEL;
  const level = person.level;
  if (typeof level !== "number" || !Number.isFinite(level)) return 0;
  return Math.min(TOP_AVATAR_LEVEL, Math.max(0, Math.round(level)));
}
