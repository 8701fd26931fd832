import { CalendarIcon, LoaderCircleIcon, PhoneIcon, XIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { conversationName, dayLabel, displayPrefs, formatTime } from "../../conversation/markup/formats";
import { ApiError } from "../../core/api";
import { addInviteAddresses, inviteEmails } from "../../core/email";
import { appEnvironment } from "../../core/host";
import { own } from "../../core/idMap";
import { CALL_LENGTHS } from "../../core/limits";
import { openUrl } from "../../core/opener";
import type { Channel, Person } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Input } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../ui/primitives/dialog";
import { toast } from "../../ui/toast";
import { isWebLink } from "../calls/callCard";
import { failureMessage } from "../people/openDm";
import { bookedStart } from "../time/pickTime";
import { rememberInvitees } from "./recentInvitees";
import { nextHalfHour } from "../time/time";
import { InviteePicker } from "./InviteePicker";
import { WhenPicker } from "./WhenPicker";
import "./velmo.css";

export const VELMO_FAILED = "The velmo did not start.";
export const TITLE_MAX = 120;
const DEFAULT_MINUTES = 30;

type Mode = "now" | "schedule";

/** "#general", or a direct message's name. */
function placeOf(channel: Channel, me: string, people: Parameters<typeof conversationName>[2]): string {
  return channel.kind === "dm" ? conversationName(channel, me, people) : `#${channel.name}`;
}

async function openIntegrations(slug: string) {
  try {
    const env = await appEnvironment();
    await openUrl(`${env.siteOrigin}/w/${encodeURIComponent(slug)}/settings/integrations`);
  } catch (failure) {
    toast.error(failureMessage(failure, "Could not open it."));
  }
}

/** Starts a velmo now or books one, once the workspace's calendar answered that it is connected. */
export function VelmoDialog({ channelId, onClose }: { channelId: string; onClose: () => void }) {
  const { state } = useChat();
  const channel = own(state.channels, channelId);
  if (!channel) return null;
  return <VelmoForm channel={channel} onClose={onClose} />;
}

function VelmoForm({ channel, onClose }: { channel: Channel; onClose: () => void }) {
  const { state, api } = useChat();
  const me = state.me;
  const others = (channel.memberIds ?? []).filter((id) => id !== me);
  const notesToSelf = channel.kind === "dm" && others.length === 0;
  const place = placeOf(channel, me, state.people);
  const clock24 = displayPrefs.clock24;

  const [connected, setConnected] = useState<boolean | null>(null);
  const [reconnect, setReconnect] = useState(false);
  const [mode, setMode] = useState<Mode>("now");
  const [invitees, setInvitees] = useState<string[]>(() => (channel.kind === "dm" ? others : []));
  const [emails, setEmails] = useState<string[]>([]);
  const [field, setField] = useState("");
  const [emailError, setEmailError] = useState<string | null>(null);
  const [title, setTitle] = useState("");
  const [minutes, setMinutes] = useState(DEFAULT_MINUTES);
  const [start] = useState(nextHalfHour);
  const [day, setDay] = useState<Date | null>(start.day);
  const [time, setTime] = useState(start.time);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    api.velmoCalendar().then(
      (answer) => current && setConnected(answer?.connected === true),
      () => current && setConnected(false),
    );
    return () => {
      current = false;
    };
  }, [api]);

  const booked = bookedStart(day, time);
  const nobody = invitees.length === 0 && emails.length === 0 && field.trim() === "";
  const disabled = connected !== true || busy || nobody || (mode === "schedule" && (day === null || !booked.valid));

  const addAddresses = () => {
    const result = addInviteAddresses(emails, field);
    if (result.error !== null) {
      setEmailError(result.error);
      return;
    }
    setEmails(result.added);
    setEmailError(null);
    setField("");
  };

  const begin = async () => {
    if (disabled) return;
    // The minute may have run out since the last render.
    const startsAt = mode === "schedule" ? bookedStart(day, time) : null;
    if (startsAt && (!startsAt.valid || startsAt.at === null)) {
      setError(startsAt.error);
      return;
    }
    const checked = inviteEmails(emails, field);
    if (checked.error !== null) {
      setEmailError(checked.error);
      return;
    }
    setBusy(true);
    setError(null);
    rememberInvitees(state.workspace.id, invitees);
    try {
      const answer = await api.startVelmo(channel.id, {
        userIds: invitees,
        emails: checked.emails,
        title: title.trim() || undefined,
        minutes,
        startsAt: startsAt?.at ?? null,
      });
      const at = startsAt?.at;
      const link = answer?.meetLink;
      toast.mail(at ? `Meeting booked for ${dayLabel(at)}, ${formatTime(at)}` : "Velmo started", {
        description: "Google emailed the invitations.",
        ...(isWebLink(link) ? { action: { label: "Join", onClick: () => void openUrl(link).catch(() => {}) } } : {}),
      });
      onClose();
    } catch (failure) {
      const code = failure instanceof ApiError ? failure.code : undefined;
      if (code === "CALENDAR_NOT_CONNECTED") {
        setConnected(false);
        setError(failureMessage(failure, VELMO_FAILED));
      } else if (code === "CALENDAR_RECONNECT") {
        setReconnect(true);
      } else {
        setError(failureMessage(failure, VELMO_FAILED));
      }
    } finally {
      setBusy(false);
    }
  };

  const invitedPeople = invitees.map((id) => own(state.people, id)).filter((p): p is Person => !!p);

  return (
    <div className="bv-velmo" data-busy={connected === null ? "" : undefined}>
      <DialogHeader>
        <DialogTitle>{mode === "now" ? "Start a velmo" : "Schedule a meeting"}</DialogTitle>
        <DialogDescription>
          A Google Meet call in {place}, {mode === "now" ? "starting now" : "at the time you choose"}. Google emails everyone the invitation.
        </DialogDescription>
      </DialogHeader>
      <div className="bv-velmo-modes" role="group" aria-label="When to meet">
        <Button size="sm" variant={mode === "now" ? "default" : "outline"} aria-pressed={mode === "now"} onClick={() => setMode("now")}>
          <PhoneIcon aria-hidden="true" /> Now
        </Button>
        <Button size="sm" variant={mode === "schedule" ? "default" : "outline"} aria-pressed={mode === "schedule"} onClick={() => setMode("schedule")}>
          <CalendarIcon aria-hidden="true" /> Schedule
        </Button>
      </div>
      {connected === false ? (
        <CalendarNotice title="Google Calendar is not connected" slug={state.workspace.slug}>
          Velmos are Google Meet calls booked on the workspace's Google Calendar, through the same calendar connection that
          Torvane's other calendar features use. The workspace owner connects it once in Settings → Integrations.
        </CalendarNotice>
      ) : (
        <>
          {reconnect && (
            <CalendarNotice title="Google Calendar needs reconnecting" slug={state.workspace.slug}>
              Google refused the workspace's saved connection — it expired or was revoked. The owner reconnects it in Settings →
              Integrations. If it keeps expiring after a week, the Google OAuth app is in Testing: publish it to Production in Google
              Cloud Console.
            </CalendarNotice>
          )}
          <fieldset className="bv-velmo-form" disabled={connected !== true}>
            <div className="bv-velmo-column">
              {!notesToSelf && (
                <>
                  <span className="bv-velmo-label">People from {place}</span>
                  <InviteePicker channel={channel} selected={invitees} onChange={setInvitees} />
                </>
              )}
              <span className="bv-velmo-label">Invite by email</span>
              <div className="bv-velmo-emails">
                <Input
                  name="velmo-emails"
                  aria-label="Invite by email"
                  placeholder="name@example.com"
                  value={field}
                  aria-invalid={emailError !== null || undefined}
                  onChange={(e) => setField(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter" || e.key === ",") {
                      e.preventDefault();
                      addAddresses();
                    }
                  }}
                />
                <Button variant="outline" size="sm" onClick={addAddresses}>
                  Add
                </Button>
              </div>
              {emailError && (
                <p className="bv-velmo-error" role="alert">
                  {emailError}
                </p>
              )}
              {emails.length > 0 && (
                <div className="bv-invitee-chips">
                  {emails.map((address) => (
                    <span key={address} className="bv-chip">
                      {address}
                      <Button
                        variant="ghost"
                        size="icon-xs"
                        aria-label={`Remove ${address}`}
                        onClick={() => setEmails(emails.filter((e) => e !== address))}
                      >
                        <XIcon aria-hidden="true" />
                      </Button>
                    </span>
                  ))}
                </div>
              )}
            </div>
            <div className="bv-velmo-column">
              <label className="bv-velmo-label" htmlFor="velmo-title">
                Title
              </label>
              <Input
                id="velmo-title"
                name="velmo-title"
                maxLength={TITLE_MAX}
                placeholder={`${mode === "now" ? "Velmo" : "Meeting"} · ${place}`}
                value={title}
                onChange={(e) => setTitle(e.target.value.slice(0, TITLE_MAX))}
              />
              {mode === "schedule" ? (
                <WhenPicker
                  day={day}
                  onDay={setDay}
                  time={time}
                  onTime={setTime}
                  minutes={minutes}
                  onMinutes={setMinutes}
                  invited={invitedPeople}
                  clock24={clock24}
                />
              ) : (
                <>
                  <label className="bv-velmo-label" htmlFor="velmo-length">
                    Length
                  </label>
                  <select id="velmo-length" className="bv-filter-select" value={minutes} onChange={(e) => setMinutes(Number(e.target.value))}>
                    {CALL_LENGTHS.map((n) => (
                      <option key={n} value={n}>
                        {n} minutes
                      </option>
                    ))}
                  </select>
                </>
              )}
            </div>
          </fieldset>
        </>
      )}
      {error && (
        <p className="bv-velmo-error" role="alert">
          {error}
        </p>
      )}
      {connected !== false && (
        <DialogFooter>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={disabled} onClick={begin}>
            {busy && <LoaderCircleIcon aria-hidden="true" className="bv-spin" />}
            {mode === "now" ? "Start on Google Meet" : "Book the meeting"}
          </Button>
        </DialogFooter>
      )}
    </div>
  );
}

function CalendarNotice({ title, slug, children }: { title: string; slug: string; children: string | string[] }) {
  return (
    <div className="bv-velmo-notice" role="note">
      <b>{title}</b>
      <p>{children}</p>
      <Button variant="outline" size="sm" onClick={() => void openIntegrations(slug)}>
        Open Integrations
      </Button>
    </div>
  );
}
