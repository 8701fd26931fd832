// The link previews of the whole client run: one request per URL, shared by
// every view that shows it. A failure or an empty answer is forgotten once
// it arrives, so the next view asks again.

import type { LinkPreview } from "../../core/records";

type Ask = (url: string) => Promise<LinkPreview | null>;

const answers = new Map<string, Promise<LinkPreview | null>>();

/** The preview of `url`: the one already asked for, or a new request. */
export function previewOf(url: string, ask: Ask): Promise<LinkPreview | null> {
  const held = answers.get(url);
  if (held) return held;
  const pending = ask(url).then(
    (preview) => preview ?? null,
    () => null,
  );
  answers.set(url, pending);
  void pending.then((preview) => {
    if (preview === null && answers.get(url) === pending) answers.delete(url);
  });
  return pending;
}

/** Tests start from an empty cache. */
export function forgetPreviews(): void {
  answers.clear();
}
