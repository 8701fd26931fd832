// Standard shortcodes and emoticons as the composer converts them before a
// text leaves the client, and the reactions offered on every message.

/** Shortcode names and their emoji, in the order pickers list them. */
export const SHORTCODES: ReadonlyArray<readonly [name: string, emoji: string]> = [
  ["thumbsup", "\u{1F44D}"],
  ["+1", "\u{1F44D}"],
  ["thumbsdown", "\u{1F44E}"],
  ["heart", "\u2764\uFE0F"],
  ["joy", "\u{1F602}"],
  ["smile", "\u{1F604}"],
  ["grin", "\u{1F601}"],
  ["wink", "\u{1F609}"],
  ["thinking_face", "\u{1F914}"],
  ["tada", "\u{1F389}"],
  ["fire", "\u{1F525}"],
  ["eyes", "\u{1F440}"],
  ["rocket", "\u{1F680}"],
  ["white_check_mark", "\u2705"],
  ["x", "\u274C"],
  ["warning", "\u26A0\uFE0F"],
  ["pray", "\u{1F64F}"],
  ["clap", "\u{1F44F}"],
  ["raised_hands", "\u{1F64C}"],
  ["wave", "\u{1F44B}"],
  ["ok_hand", "\u{1F44C}"],
  ["muscle", "\u{1F4AA}"],
  ["sob", "\u{1F62D}"],
  ["sweat_smile", "\u{1F605}"],
  ["sunglasses", "\u{1F60E}"],
  ["heart_eyes", "\u{1F60D}"],
  ["partying_face", "\u{1F973}"],
  ["100", "\u{1F4AF}"],
  ["star", "\u2B50"],
  ["sparkles", "\u2728"],
  ["bulb", "\u{1F4A1}"],
  ["coffee", "\u2615"],
  ["memo", "\u{1F4DD}"],
  ["calendar", "\u{1F4C5}"],
  ["bug", "\u{1F41B}"],
  ["lock", "\u{1F512}"],
  ["headphones", "\u{1F3A7}"],
  ["zap", "\u26A1"],
  ["trophy", "\u{1F3C6}"],
  ["hourglass", "\u23F3"],
  ["ship", "\u{1F6A2}"],
  ["skull", "\u{1F480}"],
  ["see_no_evil", "\u{1F648}"],
  ["upside_down_face", "\u{1F643}"],
  ["stopwatch", "\u23F1\uFE0F"],
  ["dart", "\u{1F3AF}"],
  ["game_die", "\u{1F3B2}"],
  ["joystick", "\u{1F579}\uFE0F"],
];

// A Map, not an object: names such as "constructor" must not resolve.
const SHORTCODE_EMOJI = new Map<string, string>(SHORTCODES);

/** The emoji of a standard shortcode name, or null. */
export function shortcodeEmoji(name: string): string | null {
  return SHORTCODE_EMOJI.get(name) ?? null;
}

/** The emoticons and what they become, in the order they are tried. */
export const EMOTICONS: ReadonlyArray<readonly [emoticon: string, emoji: string]> = [
  [":)", "\u{1F642}"],
  [":-)", "\u{1F642}"],
  [":D", "\u{1F604}"],
  [":-D", "\u{1F604}"],
  [";)", "\u{1F609}"],
  [";-)", "\u{1F609}"],
  [":(", "\u{1F641}"],
  [":-(", "\u{1F641}"],
  [":P", "\u{1F61B}"],
  [":p", "\u{1F61B}"],
  [":O", "\u{1F62E}"],
  [":o", "\u{1F62E}"],
  ["<3", "\u2764\uFE0F"],
  [":'(", "\u{1F622}"],
  ["B)", "\u{1F60E}"],
  [":|", "\u{1F610}"],
];

const EMOTICON_EMOJI = new Map<string, string>(EMOTICONS);

/** The three reactions of every message's action bar, in order. */
export const QUICK_REACTIONS: readonly string[] = [":bv-thumbsup:", ":bv-fire:", ":bv-lol:"];

/** A shortcode: a name of a-z, 0-9, "_", "+" or "-" between two colons. */
export const SHORTCODE_RE = /:([a-z0-9_+-]+):/g;

// Only at the start or after whitespace (kept, as a look-behind), and only
// before whitespace or the end, which is looked at but not taken: two
// emoticons with one space between them both convert.
const EMOTICON_RE = /(?<=^|\s)(?::-?\)|:-?D|;-?\)|:-?\(|:[Pp]|:[Oo]|<3|:'\(|B\)|:\|)(?=\s|$)/g;

/** Known shortcodes become their emoji; anything else between colons stays. */
export function convertShortcodes(text: string): string {
  return text.replace(SHORTCODE_RE, (token, name: string) => SHORTCODE_EMOJI.get(name) ?? token);
}

/** Emoticons standing on their own become emoji. */
export function convertEmoticons(text: string): string {
  return text.replace(EMOTICON_RE, (emoticon) => EMOTICON_EMOJI.get(emoticon) ?? emoticon);
}
