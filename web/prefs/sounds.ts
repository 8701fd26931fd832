// The notification sounds, how one is chosen, and playing one.

import { readStored, writeStored } from "../ui/storage";

/** The notification sounds, in the order the pickers list them. */
export const SOUNDS = [
  { id: "ping", label: "Ping" },
  { id: "blip", label: "Blip" },
  { id: "chime", label: "Chime" },
  { id: "tick", label: "Tick" },
  { id: "marimba", label: "Marimba" },
  { id: "glass", label: "Glass" },
  { id: "pluck", label: "Pluck" },
  { id: "bubble", label: "Bubble" },
  { id: "bells", label: "Bells" },
  { id: "knock", label: "Knock" },
  { id: "whoosh", label: "Whoosh" },
  { id: "drop", label: "Drop" },
  { id: "sparkle", label: "Sparkle" },
  { id: "pop", label: "Pop" },
] as const;

export type SoundId = (typeof SOUNDS)[number]["id"];
/** A sound id, or "none" for silence. */
export type SoundName = SoundId | "none";

/** The kinds of conversation that may carry a sound of their own. */
export const SOUND_KINDS = [
  { key: "channels", label: "Channels" },
  { key: "dms", label: "Direct messages" },
  { key: "groups", label: "Group messages" },
  { key: "mentions", label: "Mentions" },
  { key: "threads", label: "Thread replies" },
] as const;

export type SoundKind = (typeof SOUND_KINDS)[number]["key"];

/** The notification preferences that choose sounds: `sound`, and per kind a name or "default". */
export type SoundPreferences = {
  sound?: unknown;
  sounds?: Partial<Record<SoundKind, unknown>> | null;
};

export const SOUND_KEY = "velmo.sound";

const SOUND_IDS: ReadonlySet<string> = new Set(SOUNDS.map((s) => s.id));

export function isSoundId(value: unknown): value is SoundId {
  return typeof value === "string" && SOUND_IDS.has(value);
}

export function isSoundName(value: unknown): value is SoundName {
  return value === "none" || isSoundId(value);
}

export function soundFile(id: SoundId): string {
  return `velmo-${id}.wav`;
}

// The web view's media player reads web and blob URLs only, not the
// program's own scheme that serves the page here: on such a page the sound's
// bytes come through fetch and play from a blob URL.
export async function playableUrl(url: string, pageProtocol: string = location.protocol): Promise<string> {
  if (pageProtocol === "http:" || pageProtocol === "https:") return url;
  try {
    const response = await fetch(url);
    if (!response.ok) return url;
    return URL.createObjectURL(await response.blob());
  } catch {
    return url;
  }
}

async function loadPlayer(id: SoundId): Promise<HTMLAudioElement> {
  const audio = new Audio();
  audio.preload = "auto";
  // Names the sound whatever URL it plays from.
  audio.dataset.sound = soundFile(id);
  audio.src = await playableUrl(`/sounds/${soundFile(id)}`);
  return audio;
}

// One element per sound for the page's lifetime: a second play restarts it
// instead of overlapping.
const players = new Map<SoundId, Promise<HTMLAudioElement>>();

/**
 * Plays the sound once; nothing for "none" or a name that is no sound.
 * Answers once the play has been asked for; never fails.
 */
export async function playSound(name: unknown): Promise<void> {
  if (!isSoundId(name)) return;
  let player = players.get(name);
  if (!player) {
    player = loadPlayer(name);
    players.set(name, player);
  }
  try {
    const audio = await player;
    audio.currentTime = 0;
    const played = audio.play();
    if (played && typeof played.catch === "function") played.catch(() => {});
  } catch {
    // A refused or failed play is no failure of the notification.
  }
}

/** The sound chosen on this computer, else the given preference, else "ping". */
export function chosenSound(preference?: unknown): SoundName {
  const stored = readStored(SOUND_KEY);
  if (isSoundName(stored)) return stored;
  if (isSoundName(preference)) return preference;
  return "ping";
}

/** The kind's own sound when it has one, else the chosen sound. */
export function soundFor(kind: SoundKind, prefs?: SoundPreferences | null): SoundName {
  const sounds = prefs?.sounds;
  const own = sounds && typeof sounds === "object" && Object.hasOwn(sounds, kind) ? sounds[kind] : undefined;
  if (own !== "default" && isSoundName(own)) return own;
  return chosenSound(prefs?.sound);
}

const subscribers = new Set<() => void>();

/** Keeps the sound for this computer and tells every view that shows it. */
export function setSound(name: SoundName): void {
  writeStored(SOUND_KEY, name);
  for (const notify of [...subscribers]) notify();
}

export function subscribeSound(fn: () => void): () => void {
  subscribers.add(fn);
  return () => {
    subscribers.delete(fn);
  };
}
