// The sign-in form's own rules, apart from the screen so they can be read at a glance.

import { isEmailAddress } from "../../core/email";

export const EMAIL_REFUSED = "Enter the email address you use for Torvane.";

/** The trimmed address when it has the shape of an e-mail address, else null. */
export function acceptableEmail(typed: string): string | null {
  const address = typed.trim();
  return isEmailAddress(address) ? address : null;
}

/** The toast note when the browser signed in another account than the one typed. */
export function otherAccountNote(typed: string, signedIn: string): string | null {
  if (typed.toLowerCase() === signedIn.toLowerCase()) return null;
  return `Not ${typed}: your browser was signed in as this account. Sign out from your avatar to change.`;
}
