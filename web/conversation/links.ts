// Links in a message text, and the video links that get a player.

const URL_IN_TEXT = /https?:\/\/[^\s<>"'`|]+/gi;
const TRAILING = /[.,;:!?)\]}>*_~]+$/;

/** The distinct http and https links of a text, in order, without trailing punctuation. */
export function findUrls(text: string): string[] {
  const found = new Set<string>();
  for (const match of text.matchAll(URL_IN_TEXT)) {
    const url = match[0].replace(TRAILING, "");
    if (found.has(url)) continue;
    try {
      if (new URL(url).host !== "") found.add(url);
    } catch {
      // Not a URL after all.
    }
  }
  return [...found];
}

export interface VideoRef {
  id: string;
  /** A short, shown upright. */
  tall: boolean;
}

const VIDEO_HOSTS = ["youtube.com", "www.youtube.com", "m.youtube.com"];
const SHORT_HOST = "youtu.be";
const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;

/** The video's id when the URL is a video page, an embed, a live or short, or a short link; else null. */
export function videoId(url: string): VideoRef | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  if (parsed.protocol !== "https:" && parsed.protocol !== "http:") return null;
  const host = parsed.hostname.toLowerCase();
  const segments = parsed.pathname.split("/").slice(1);
  let id: string | null = null;
  let tall = false;
  if (host === SHORT_HOST) {
    if (segments.length === 1) id = segments[0];
  } else if (VIDEO_HOSTS.includes(host)) {
    if (segments.length === 1 && segments[0] === "watch") id = parsed.searchParams.get("v");
    else if (segments.length === 2 && ["embed", "live", "shorts"].includes(segments[0])) {
      id = segments[1];
      tall = segments[0] === "shorts";
    }
  }
  return id !== null && VIDEO_ID.test(id) ? { id, tall } : null;
}
