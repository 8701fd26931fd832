// The custom emoji set. The emoji scene reads its "emoji" input as an index
// into CUSTOM_EMOJI, and the pictures live at /emoji/<name>.png, so the names
// and their order are shared with the artwork: append only, never reorder.
export const CUSTOM_EMOJI = [
  "thumbsup",
  "thumbsdown",
  "heart",
  "lol",
  "fire",
  "party",
  "clap",
  "eyes",
  "thinking",
  "rocket",
  "shipit",
  "coffee",
  "sleepy",
  "ontime",
  "late",
  "deadline",
  "focus",
  "hundred",
  "wave",
  "mindblown",
  "sad",
  "cool",
  "salute",
  "bug",
  "brb",
  "angry",
  "cry",
  "wink",
  "shock",
  "confused",
  "shy",
  "nervous",
  "sick",
  "facepalm",
  "shrug",
  "starstruck",
  "silly",
  "proud",
  "meeting",
  "coding",
  "gaming",
  "workout",
  "lunch",
  "travel",
  "reading",
  "idea",
  "trophy",
  "call",
  "writing",
  "music",
] as const;

export type CustomEmojiName = (typeof CUSTOM_EMOJI)[number];

/** Spoken names, used as accessible labels and in tooltips. */
export const EMOJI_LABELS: Record<CustomEmojiName, string> = {
  thumbsup: "thumbs up",
  thumbsdown: "thumbs down",
  heart: "love",
  lol: "laughing",
  fire: "on fire",
  party: "party",
  clap: "applause",
  eyes: "eyes on it",
  thinking: "thinking",
  rocket: "launch",
  shipit: "ship it",
  coffee: "coffee",
  sleepy: "sleepy",
  ontime: "on time",
  late: "running late",
  deadline: "deadline",
  focus: "focus",
  hundred: "100",
  wave: "hello",
  mindblown: "mind blown",
  sad: "sad",
  cool: "cool",
  salute: "salute",
  bug: "bug",
  brb: "be right back",
  angry: "angry",
  cry: "crying",
  wink: "wink",
  shock: "shocked",
  confused: "confused",
  shy: "shy blushing",
  nervous: "nervous",
  sick: "sick",
  facepalm: "facepalm",
  shrug: "shrug",
  starstruck: "star struck",
  silly: "silly",
  proud: "proud",
  meeting: "in a meeting",
  coding: "coding",
  gaming: "gaming",
  workout: "workout",
  lunch: "lunch",
  travel: "travelling",
  reading: "reading",
  idea: "idea",
  trophy: "winner trophy",
  call: "on a call",
  writing: "writing",
  music: "music",
};

/** The Unicode emoji shown wherever the picture cannot be (plain text, a failed picture). */
export const EMOJI_FALLBACK: Record<CustomEmojiName, string> = {
  thumbsup: "\u{1F44D}",
  thumbsdown: "\u{1F44E}",
  heart: "\u2764\uFE0F",
  lol: "\u{1F602}",
  fire: "\u{1F525}",
  party: "\u{1F389}",
  clap: "\u{1F44F}",
  eyes: "\u{1F440}",
  thinking: "\u{1F914}",
  rocket: "\u{1F680}",
  shipit: "\u{1F4E6}",
  coffee: "\u2615",
  sleepy: "\u{1F634}",
  ontime: "\u2705",
  late: "\u{1F605}",
  deadline: "\u23F0",
  focus: "\u{1F3A7}",
  hundred: "\u{1F4AF}",
  wave: "\u{1F44B}",
  mindblown: "\u{1F92F}",
  sad: "\u{1F622}",
  cool: "\u{1F60E}",
  salute: "\u{1FAE1}",
  bug: "\u{1F41B}",
  brb: "\u23F8\uFE0F",
  angry: "\u{1F620}",
  cry: "\u{1F62D}",
  wink: "\u{1F609}",
  shock: "\u{1F631}",
  confused: "\u{1F615}",
  shy: "\u{1F60A}",
  nervous: "\u{1F62C}",
  sick: "\u{1F912}",
  facepalm: "\u{1F926}",
  shrug: "\u{1F937}",
  starstruck: "\u{1F929}",
  silly: "\u{1F61C}",
  proud: "\u{1F60C}",
  meeting: "\u{1F4C5}",
  coding: "\u{1F4BB}",
  gaming: "\u{1F3AE}",
  workout: "\u{1F3CB}\uFE0F",
  lunch: "\u{1F354}",
  travel: "\u2708\uFE0F",
  reading: "\u{1F4DA}",
  idea: "\u{1F4A1}",
  trophy: "\u{1F3C6}",
  call: "\u{1F4DE}",
  writing: "\u270D\uFE0F",
  music: "\u{1F3B5}",
};

export type EmojiGroup = { title: string; names: readonly CustomEmojiName[] };

/** Picker sections, by index range into CUSTOM_EMOJI. */
export const EMOJI_GROUPS: readonly EmojiGroup[] = [
  { title: "Reactions", names: CUSTOM_EMOJI.slice(0, 25) },
  { title: "Moods", names: CUSTOM_EMOJI.slice(25, 38) },
  { title: "Activities", names: CUSTOM_EMOJI.slice(38, 50) },
];

const KNOWN = new Set<string>(CUSTOM_EMOJI);

export function isCustomEmoji(name: string): name is CustomEmojiName {
  return KNOWN.has(name);
}

/** The scene's input value for a name, or -1 when the name is not in the set. */
export function emojiIndex(name: string): number {
  return (CUSTOM_EMOJI as readonly string[]).indexOf(name);
}

/** The still picture's path in the asset table. */
export function emojiPicture(name: string): string {
  return "/emoji/" + name + ".png";
}

const WHOLE_TOKEN = /^:bv-([a-z]+):$/;
const ANY_TOKEN = /:bv-([a-z]+):/g;

/** The name when the whole text is one known custom emoji token, else null. */
export function customEmojiName(text: string): CustomEmojiName | null {
  const match = WHOLE_TOKEN.exec(text);
  if (!match) return null;
  const name = match[1];
  return isCustomEmoji(name) ? name : null;
}

export function emojiToken(name: string): string {
  return ":bv-" + name + ":";
}

/** Replaces every known token by its Unicode fallback; unknown tokens stay as typed. */
export function plainEmojiText(text: string): string {
  return text.replace(ANY_TOKEN, (token, name: string) => (isCustomEmoji(name) ? EMOJI_FALLBACK[name] : token));
}
