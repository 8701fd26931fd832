import { useState } from "react";
import { Badge } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { Input } from "../../ui/primitives/basic";
import { NotifyCard } from "../NotifyCard";
import { CheckLine, PrefRow, RadioList, SectionHead, SectionHint, SwitchRow } from "../prefParts";
import { addKeywords, notifyLevel, prefFlag, type NotificationPrefs } from "../preferences";
import { SOUNDS, SOUND_KINDS, isSoundName, playSound, setSound, type SoundKind, type SoundName } from "../sounds";
import { useSound } from "../useSound";
import type { PaneProps } from "./paneProps";

const LEVELS = [
  { value: "all", label: "All new messages" },
  { value: "mentions", label: "Direct messages, mentions & keywords" },
  { value: "nothing", label: "Nothing" },
] as const;

function SoundOptions() {
  return (
    <>
      {SOUNDS.map((s) => (
        <option key={s.id} value={s.id}>
          {s.label}
        </option>
      ))}
      <option value="none">None</option>
    </>
  );
}

export function NotificationsPane({ p, set }: PaneProps) {
  const n = (p.notifications ?? {}) as Partial<NotificationPrefs>;
  const sound = useSound(n.sound);
  const [field, setField] = useState("");
  const keywords = Array.isArray(n.keywords) ? n.keywords.filter((k): k is string => typeof k === "string") : [];
  const sounds = typeof n.sounds === "object" && n.sounds !== null ? (n.sounds as Partial<Record<SoundKind, string>>) : null;

  const add = () => {
    const next = addKeywords(keywords, field);
    // Nothing new (an empty field, words already there, a full list): nothing to save.
    const same = next.length === keywords.length && next.every((word, i) => word === keywords[i]);
    if (!same) set({ notifications: { keywords: next } });
    setField("");
  };
  const chooseSound = (name: SoundName) => {
    setSound(name);
    set({ notifications: { sound: name } });
    void playSound(name);
  };
  const chooseKind = (kind: SoundKind, name: string) => {
    set({ notifications: { sounds: { ...sounds, [kind]: name } } });
    void playSound(name === "default" ? sound : name);
  };

  return (
    <div className="bv-pref">
      <NotifyCard sound={sound} />
      <SectionHead n={1} title="Notify me about" />
      <RadioList label="Notify me about" value={notifyLevel(p)} choices={LEVELS} onChange={(level) => set({ notifications: { level } })} />
      <SectionHint>A conversation can have its own setting: open it, then its details.</SectionHint>
      <CheckLine checked={prefFlag(p, "notifications", "threads")} onChange={(v) => set({ notifications: { threads: v } })}>
        Notify me about replies to threads I'm following
      </CheckLine>
      <CheckLine checked={prefFlag(p, "notifications", "reactions")} onChange={(v) => set({ notifications: { reactions: v } })}>
        Notify me when someone reacts to my messages
      </CheckLine>

      <SectionHead n={2} title="My keywords" />
      <SectionHint>Whole words that notify you like a mention, in any conversation you are in.</SectionHint>
      <div className="bv-pref-keywords">
        <Input
          aria-label="Keywords"
          placeholder="release, deadline, on-call"
          value={field}
          onChange={(e) => setField(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              add();
            }
          }}
        />
        <Button variant="outline" onClick={add}>
          Add
        </Button>
      </div>
      {keywords.length > 0 && (
        <div className="bv-pref-badges">
          {keywords.map((word) => (
            <Badge key={word} variant="secondary" className="bv-pref-keyword">
              {word}
              <button
                type="button"
                className="bv-pref-keyword-remove"
                aria-label={`Remove ${word}`}
                onClick={() => set({ notifications: { keywords: keywords.filter((k) => k !== word) } })}
              >
                ×
              </button>
            </Badge>
          ))}
        </div>
      )}

      <SectionHead n={3} title="Sound & appearance" />
      <PrefRow title="Notification sound" hint="Kept with your account, for Velmo on your other computers.">
        {(id) => (
          <span className="bv-pref-sound">
            <select
              className="bv-select"
              aria-labelledby={id}
              value={sound}
              onChange={(e) => isSoundName(e.target.value) && chooseSound(e.target.value)}
            >
              <SoundOptions />
            </select>
            <Button variant="outline" size="sm" onClick={() => void playSound(sound)}>
              Play
            </Button>
          </span>
        )}
      </PrefRow>
      {sounds && (
        <>
          <SectionHint>A different sound for each kind of message — or the one above.</SectionHint>
          {SOUND_KINDS.map((kind) => {
            const value = sounds[kind.key] === "default" || isSoundName(sounds[kind.key]) ? (sounds[kind.key] as string) : "default";
            return (
              <PrefRow key={kind.key} title={kind.label}>
                {() => (
                  <span className="bv-pref-sound">
                    <select
                      className="bv-select"
                      aria-label={`${kind.label} sound`}
                      value={value}
                      onChange={(e) => chooseKind(kind.key, e.target.value)}
                    >
                      <option value="default">Same as above</option>
                      <SoundOptions />
                    </select>
                    <Button
                      variant="outline"
                      size="sm"
                      aria-label={`Play ${kind.label}`}
                      onClick={() => void playSound(value === "default" ? sound : value)}
                    >
                      Play
                    </Button>
                  </span>
                )}
              </PrefRow>
            );
          })}
        </>
      )}
      <SwitchRow
        title="Show message text in notifications"
        hint="Off: the notification says who, not what."
        checked={prefFlag(p, "notifications", "preview")}
        onChange={(v) => set({ notifications: { preview: v } })}
      />
      <SwitchRow
        title="Velmo invitations"
        hint="When somebody invites you to a velmo (a Google Meet call)."
        checked={prefFlag(p, "notifications", "velmoInvites")}
        onChange={(v) => set({ notifications: { velmoInvites: v } })}
      />
    </div>
  );
}
