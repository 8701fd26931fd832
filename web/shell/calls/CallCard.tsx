import { CalendarIcon, CopyIcon, ExternalLinkIcon, PhoneIcon } from "lucide-react";
import { useMemo } from "react";
import { dayLabel, formatTime } from "../../conversation/markup/formats";
import { own } from "../../core/idMap";
import { openUrl } from "../../core/opener";
import type { CallPayload, Message } from "../../core/records";
import { useRowPeople, useRowSelect } from "../../core/useRow";
import { Button } from "../../ui/primitives/button";
import { toast } from "../../ui/toast";
import { Avatar } from "../people/Avatar";
import { callGuests, callPhase, guestsText, isWebLink } from "./callCard";
import { failureMessage } from "../people/openDm";
import { startsIn } from "../time/time";
import { useClock } from "../time/useClock";
import "./callCard.css";

/** How often a card reads the clock again, for "starts in" and its phase. */
export const CALL_CARD_CLOCK_MS = 30_000;
/** How many faces the card shows. */
const FACES = 6;

export const COPY_FAILED = "Could not copy the link.";
export const OPEN_FAILED = "Could not open the link.";

/** Opens a meeting in the system browser; only web links are opened. */
export function openMeetLink(url: unknown): void {
  if (!isWebLink(url)) return;
  openUrl(url).catch((failure: unknown) => toast.error(failureMessage(failure, OPEN_FAILED)));
}

/** The card a call message shows: kind, state, times, people and the meeting's link. */
export function CallCard({ m, payload }: { m: Message; payload: CallPayload }) {
  const me = useRowSelect((s) => s.me);
  const now = useClock(CALL_CARD_CLOCK_MS);
  const phase = callPhase(payload, now);
  const ended = phase === "ended";
  const invited = Array.isArray(payload.invitedUserIds) ? payload.invitedUserIds : [];
  const faces = useMemo(() => [m.senderId, ...invited.filter((id) => id !== m.senderId)].slice(0, FACES), [m.senderId, invited]);
  const known = useRowPeople(faces);
  const guests = callGuests(payload);
  const link = isWebLink(payload.meetLink) ? payload.meetLink : null;

  const copy = async () => {
    if (!link) return;
    try {
      await navigator.clipboard.writeText(link);
      toast.saved("Meet link copied");
    } catch {
      toast.error(COPY_FAILED);
    }
  };

  let when = `${formatTime(payload.startsAt)} – ${formatTime(payload.endsAt)} · ${payload.minutes} min`;
  if (payload.scheduled) when = `${dayLabel(payload.startsAt)}, ${when}`;
  if (phase === "unknown") when = "Time unknown";
  else if (ended) when += " · ended";
  else if (phase === "upcoming") when += ` · starts in ${startsIn(payload.startsAt)}`;

  return (
    <div className="bv-call-card" data-ended={ended ? "" : undefined} data-live={phase === "live" ? "" : undefined}>
      <div className="bv-call-card-head">
        {payload.scheduled ? <CalendarIcon aria-hidden="true" /> : <PhoneIcon aria-hidden="true" />}
        <span className="bv-call-card-kind">{payload.scheduled ? "Meeting" : "Velmo"} · Google Meet</span>
        {phase === "live" && <span className="bv-call-card-live">Live</span>}
        {!ended && invited.includes(me) && <span className="bv-call-card-invited">You're invited</span>}
      </div>
      <div className="bv-call-card-title">{payload.title}</div>
      <div className="bv-call-card-when">{when}</div>
      <div className="bv-call-card-people">
        {faces.map((id) => {
          const person = own(known, id);
          const name = person?.name || (id === m.senderId ? m.sender?.name : "") || "Someone";
          return <Avatar key={id} person={person} name={name} size={22} />;
        })}
        {guests > 0 && <span className="bv-call-card-guests">{guestsText(guests)}</span>}
      </div>
      {link && (
        <div className="bv-call-card-actions">
          <Button size="sm" variant={ended ? "outline" : "default"} onClick={() => openMeetLink(link)}>
            <ExternalLinkIcon aria-hidden="true" />
            {ended ? "Open Meet link" : "Join with Google Meet"}
          </Button>
          <Button size="sm" variant="ghost" onClick={copy}>
            <CopyIcon aria-hidden="true" />
            Copy link
          </Button>
        </div>
      )}
    </div>
  );
}
