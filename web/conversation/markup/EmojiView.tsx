import { BrandEmoji } from "../../ui/brand/BrandEmoji";
import { customEmojiName, EMOJI_LABELS } from "../../ui/brand/emoji";

// One to three custom emoji tokens and nothing but whitespace.
const EMOJI_ONLY_RE = /^\s*(?::bv-[a-z]+:\s*){1,3}$/;

/** True when a text is only custom emoji (the row shows them large). */
export function isEmojiOnly(text: string | null | undefined): boolean {
  return !!text && EMOJI_ONLY_RE.test(text);
}

/** How large a text of custom emoji alone shows them: drawn by the large renderer. */
export const JUMBO_EMOJI_SIZE = 56;


/** A reaction or status emoji: a known custom token animates, anything else is its text. */
export function EmojiView({ e, size = 18, titled = true }: { e: string; size?: number; titled?: boolean }) {
  const name = customEmojiName(e);
  if (name) return <BrandEmoji name={name} size={size} play="visible" titled={titled} />;
  return <>{e}</>;
}

/** The spoken label of a custom token, else the emoji itself. */
export function reactionLabel(e: string): string {
  const name = customEmojiName(e);
  return name ? EMOJI_LABELS[name] : e;
}
