// What a failure says, whatever shape it arrived in: the host rejects with
// its message text, the page's own code with errors, and a broken road with
// anything at all.

/** A non-empty text as it is, an error's non-empty message; else the fallback. */
export function failureText(reason: unknown, fallback: string): string;
export function failureText(reason: unknown, fallback: null): string | null;
export function failureText(reason: unknown, fallback: string | null): string | null {
  if (typeof reason === "string" && reason !== "") return reason;
  if (reason instanceof Error && reason.message !== "") return reason.message;
  return fallback;
}
