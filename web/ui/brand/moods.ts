// The mascot scene reads its "mood" input as an index into this list, so the
// order is part of the scene's contract: append only, never reorder.
export const MOODS = [
  "base",
  "hello",
  "win",
  "think",
  "focus",
  "sprint",
  "help",
  "recharge",
  "write",
  "shrug",
  "oops",
  "sad",
  "search",
  "dance",
  "star",
  "alert",
  "love",
  "paid",
  "offline",
  "lock",
  "timeout",
  "confused",
  "heavy",
  "slow",
  "saved",
  "mail",
  "bye",
  "upload",
  "uploaded",
  "dropped",
] as const;

export type Mood = (typeof MOODS)[number];

export const DEFAULT_MOOD: Mood = "base";

/** The scene's input value for a mood; an unknown mood plays the default pose. */
export function moodIndex(mood: string): number {
  const index = (MOODS as readonly string[]).indexOf(mood);
  return index < 0 ? 0 : index;
}
