// The one address rule of the client: the sign-in form and the call dialog's
// invitations both read addresses through it.

/** Something, "@", something, ".", something; none of them white space or "@". */
const ADDRESS_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** True when the text has the shape of an e-mail address. */
export function isEmailAddress(text: string): boolean {
  return ADDRESS_SHAPE.test(text);
}

/**
 * An address that mail can be sent to: the shape above with at least two
 * characters after the last dot, so "a@b.c.d" is refused.
 */
export function isInviteAddress(text: string): boolean {
  return isEmailAddress(text) && text.length - text.lastIndexOf(".") - 1 >= 2;
}

/** The words of an address field: split at white space, commas and semicolons, lower-cased, none empty. */
export function addressWords(text: string): string[] {
  return text
    .split(/[\s,;]+/)
    .map((word) => word.trim().toLowerCase())
    .filter((word) => word !== "");
}

/** `"x" is not an email address.`, or for several `"x", "y" are not email addresses.`. */
export function notAddressesMessage(wrong: readonly string[]): string {
  const quoted = wrong.map((word) => `"${word}"`).join(", ");
  return wrong.length === 1 ? `${quoted} is not an email address.` : `${quoted} are not email addresses.`;
}

/** The most addresses one call may invite by e-mail. */
export const MAX_INVITE_EMAILS = 20;

function withoutRepeats(words: readonly string[]): string[] {
  return [...new Set(words)];
}

/**
 * Adds the field's words to the invited addresses. The first word that is no
 * address stops the adding and is named; otherwise the words join without
 * repeats, only the first twenty stay, and the field empties.
 */
export function addInviteAddresses(
  added: readonly string[],
  field: string,
): { added: string[]; error: null } | { added: readonly string[]; error: string } {
  const words = addressWords(field);
  const wrong = words.find((word) => !isInviteAddress(word));
  if (wrong !== undefined) return { added, error: notAddressesMessage([wrong]) };
  return { added: withoutRepeats([...added, ...words]).slice(0, MAX_INVITE_EMAILS), error: null };
}

/**
 * The addresses a call is started with: the added ones and the words still in
 * the field. Any word that is no address stops the start, naming every wrong
 * one; the twenty-address limit counts the field's words too.
 */
export function inviteEmails(
  added: readonly string[],
  field: string,
): { emails: string[]; error: null } | { emails: null; error: string } {
  const words = addressWords(field);
  const wrong = withoutRepeats(words.filter((word) => !isInviteAddress(word)));
  if (wrong.length > 0) return { emails: null, error: notAddressesMessage(wrong) };
  return { emails: withoutRepeats([...added, ...words]).slice(0, MAX_INVITE_EMAILS), error: null };
}
