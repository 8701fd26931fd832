// The three places a custom status shows beside a person.

import type { Person } from "../core/records";
import { EmojiView } from "../conversation/markup/EmojiView";
import { statusTooltip, statusUntilText } from "./status";
import { useActiveStatus } from "./useActiveStatus";
import "./status.css";

type StatusPerson = Pick<Person, "custom"> | null | undefined;

function label(text: string | undefined, without: string): string {
  const said = text?.trim() ?? "";
  return said === "" ? without : `Status: ${said}`;
}

/** Beside names in rows and messages: the emoji, or a speech bubble for a status without one. */
export function StatusBadge({ person, size = 24 }: { person: StatusPerson; size?: number }) {
  const status = useActiveStatus(person);
  if (!status) return null;
  return (
    <span className="bv-status-badge" role="img" title={statusTooltip(status)} aria-label={label(status.text, "Status")}>
      {status.emoji ? <EmojiView e={status.emoji} size={size} titled={false} /> : "💬"}
    </span>
  );
}

/** On the own avatar in the rail: only a status with an emoji. */
export function StatusCorner({ person, size = 36, decorative }: { person: StatusPerson; size?: number; decorative?: boolean }) {
  const status = useActiveStatus(person);
  if (!status?.emoji) return null;
  const glyph = Math.round(size * 0.45);
  return (
    <span
      className="bv-status-corner"
      role="img"
      aria-hidden={decorative ? "true" : undefined}
      title={statusTooltip(status)}
      aria-label={label(status.text, "Status")}
      style={{ width: glyph, height: glyph }}
    >
      <EmojiView e={status.emoji} size={glyph} titled={false} />
    </span>
  );
}

/** In a one-to-one conversation's header: the emoji, the text and its end. */
export function StatusLine({ person }: { person: StatusPerson }) {
  const status = useActiveStatus(person);
  if (!status) return null;
  const until = statusUntilText(status);
  return (
    <span className="bv-status-line" title={statusTooltip(status)} aria-label={label(status.text, "Status: set")}>
      {status.emoji && <EmojiView e={status.emoji} size={24} titled={false} />}
      {status.text?.trim() && <span className="bv-status-line-text">{status.text.trim()}</span>}
      {until && <span className="bv-status-line-until">{until}</span>}
    </span>
  );
}
