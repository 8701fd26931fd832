import { LoaderCircleIcon, MailIcon, MapPinIcon, PencilIcon, PhoneIcon, SmileIcon, UserIcon, XIcon } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { EmojiView } from "../../conversation/markup/EmojiView";
import { own } from "../../core/idMap";
import type { PersonProfile, Profile } from "../../core/records";
import { useChat } from "../../core/useChat";
import { prefFlag } from "../../prefs/preferences";
import { activeStatus } from "../../prefs/status";
import { AvatarFrame } from "../../ui/brand/AvatarFrame";
import { MascotView } from "../../ui/brand/MascotView";
import { Button } from "../../ui/primitives/button";
import { toast } from "../../ui/toast";
import { Avatar, pictureOf } from "./Avatar";
import { avatarLevel } from "./avatarLevel";
import { EditProfileDialog } from "./EditProfileDialog";
import { failureMessage, openDm } from "./openDm";
import { localTimeIn, mailtoUrl, telUrl } from "./profileRules";
import { useClock } from "../time/useClock";
import { openUrl } from "../../core/opener";

export const PROFILE_CLOCK_MS = 30_000;
const LOAD_FAILED = "Could not load this profile.";

/** The person as the store's `Person` after a save of the own profile. */
export function savedPerson<P extends { name: string; image: string | null; timezone: string | null; title?: string | null }>(
  person: P,
  saved: Partial<Profile>,
): P {
  const designation = typeof saved.designation === "string" ? saved.designation.trim() : "";
  return {
    ...person,
    ...(typeof saved.name === "string" ? { name: saved.name } : {}),
    ...(saved.image !== undefined ? { image: saved.image } : {}),
    ...(saved.timezone !== undefined ? { timezone: saved.timezone } : {}),
    title: designation === "" ? null : designation,
  };
}

function openExternal(url: string | null) {
  if (url) openUrl(url).catch((failure: unknown) => toast.error(failureMessage(failure, "Could not open it.")));
}

/** A person's profile in the side pane: face, presence, status, local time, contacts and about. */
export function ProfilePane({ userId, onSetStatus }: { userId: string; onSetStatus: () => void }) {
  const { state, api, dispatch, prefsSaver } = useChat();
  const now = useClock(PROFILE_CLOCK_MS);
  const [profile, setProfile] = useState<PersonProfile | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [settled, setSettled] = useState(false);
  const [loads, setLoads] = useState(0);
  const [editing, setEditing] = useState(false);
  const mine = userId === state.me;

  useEffect(() => {
    let current = true;
    setSettled(false);
    api.person(userId).then(
      (p) => {
        if (!current) return;
        setProfile(p && typeof p === "object" ? p : null);
        setError(null);
        setSettled(true);
      },
      (failure: unknown) => {
        if (!current) return;
        setError(failureMessage(failure, LOAD_FAILED));
        setSettled(true);
      },
    );
    return () => {
      current = false;
    };
  }, [api, userId, loads]);

  const stored = own(state.people, userId);
  const person: Partial<PersonProfile> | null = profile || stored ? { ...profile, ...stored } : null;
  const name = person?.name || "Someone";
  const close = () => dispatch({ type: "pane", pane: null });

  const onSaved = useCallback(
    (saved: Partial<Profile>) => {
      const me = own(state.people, state.me);
      if (me) dispatch({ type: "people", people: [savedPerson(me, saved)] });
      setLoads((n) => n + 1);
    },
    [dispatch, state.people, state.me],
  );

  if (!person) {
    return (
      <aside className="bv-pane bv-profile" aria-label={`${name}'s profile`}>
        <ProfileHead onClose={close} />
        <div className="bv-pane-body bv-profile-oops">
          {error ? (
            <>
              <MascotView mood="oops" className="bv-empty-mascot" />
              <p>{error}</p>
            </>
          ) : (
            <p className="bv-profile-loading">
              <LoaderCircleIcon className="bv-spin" aria-hidden="true" /> Loading
            </p>
          )}
        </div>
      </aside>
    );
  }

  const online = state.online.has(userId);
  const away = stored ? stored.away === true : person.away === true;
  const presence = online && !away ? "Active" : online ? "Away" : "Offline";
  const status = activeStatus(person);
  const clock24 = prefFlag(state.prefs?.prefs ?? {}, "appearance", "clock24");
  const local = localTimeIn(person.timezone, now, clock24);
  const picture = pictureOf(person.image);
  const subtitle = person.designation || person.headline;
  const mail = mailtoUrl(profile?.email);
  const tel = telUrl(profile?.phone);
  const hasAbout = Boolean(profile?.location || profile?.bio);

  const clearStatus = () => {
    void prefsSaver.set({ status: { emoji: null, text: "", until: null } }, "Could not clear it.").then((ok) => {
      if (ok) toast.saved("Status cleared");
    });
  };
  const message = () => {
    openDm(api, dispatch, [userId]).catch((failure: unknown) =>
      toast.error(failureMessage(failure, "Could not open the conversation.")),
    );
  };

  return (
    <aside className="bv-pane bv-profile" aria-label={`${name}'s profile`}>
      <ProfileHead onClose={close} />
      <div className="bv-pane-body">
        <AvatarFrame level={avatarLevel(person as PersonProfile)} className="bv-profile-photo">
          {picture ? <img src={picture} alt={name} /> : <Avatar person={person} name={name} size={168} />}
        </AvatarFrame>
        <div className="bv-profile-identity">
          <h2 className="bv-profile-name">{name}</h2>
          {subtitle && <p className="bv-profile-title">{subtitle}</p>}
          {person.pronouns && <p className="bv-profile-pronouns">{person.pronouns}</p>}
          {mine && (
            <Button variant="ghost" size="sm" onClick={() => setEditing(true)}>
              <PencilIcon aria-hidden="true" /> Edit
            </Button>
          )}
        </div>
        <div className="bv-profile-facts">
          <p className="bv-profile-presence">
            <span className="bv-dot" data-on={online && !away ? "" : undefined} data-away={online && away ? "" : undefined} />
            {presence}
          </p>
          {status && (
            <p className="bv-profile-status">
              {status.emoji ? <EmojiView e={status.emoji} size={22} /> : <SmileIcon aria-hidden="true" />}
              <span>{status.text.trim() || "Status set"}</span>
              {mine && (
                <Button variant="ghost" size="xs" onClick={clearStatus}>
                  Clear status
                </Button>
              )}
            </p>
          )}
          {local && <p className="bv-profile-local"> {local} local time</p>}
        </div>
        <div className="bv-profile-actions">
          {mine ? (
            <>
              <Button variant="outline" size="sm" onClick={onSetStatus}>
                {status ? "Edit status" : "Set a status"}
              </Button>
              <Button variant="outline" size="sm" onClick={() => setEditing(true)}>
                <PencilIcon aria-hidden="true" /> Edit profile
              </Button>
            </>
          ) : (
            <Button size="sm" onClick={message}>
              <MailIcon aria-hidden="true" /> Message
            </Button>
          )}
        </div>
        <section className="bv-profile-contact">
          <h3>Contact information</h3>
          {!settled ? (
            <p className="bv-profile-loading">
              <LoaderCircleIcon className="bv-spin" aria-hidden="true" /> Loading
            </p>
          ) : mail || tel ? (
            <ul>
              {mail && (
                <li>
                  <button type="button" className="bv-profile-entry" data-href={mail} onClick={() => openExternal(mail)}>
                    <MailIcon aria-hidden="true" />
                    <span className="bv-profile-entry-label">Email address</span>
                    <span>{profile?.email}</span>
                  </button>
                </li>
              )}
              {tel && (
                <li>
                  <button type="button" className="bv-profile-entry" data-href={tel} onClick={() => openExternal(tel)}>
                    <PhoneIcon aria-hidden="true" />
                    <span className="bv-profile-entry-label">Phone</span>
                    <span>{profile?.phone}</span>
                  </button>
                </li>
              )}
            </ul>
          ) : (
            <p className="bv-profile-none">Nothing shared.</p>
          )}
        </section>
        {(hasAbout || mine) && (
          <section className="bv-profile-about">
            <h3>About</h3>
            {profile?.location && (
              <p className="bv-profile-location">
                <MapPinIcon aria-hidden="true" /> {profile.location}
              </p>
            )}
            {profile?.bio && <p className="bv-profile-bio">{profile.bio}</p>}
            {mine && !hasAbout && <p className="bv-profile-hint">Add where you are from Edit profile.</p>}
          </section>
        )}
      </div>
      {mine && <EditProfileDialog open={editing} onOpenChange={setEditing} onSaved={onSaved} />}
    </aside>
  );
}

function ProfileHead({ onClose }: { onClose: () => void }) {
  return (
    <header className="bv-pane-head">
      <UserIcon aria-hidden="true" />
      <span className="bv-pane-title">Profile</span>
      <Button variant="ghost" size="icon-sm" aria-label="Close" onClick={onClose}>
        <XIcon aria-hidden="true" />
      </Button>
    </header>
  );
}
