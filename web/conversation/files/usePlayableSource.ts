import { useEffect, useState } from "react";

/** The largest file played from memory where media elements cannot read the media scheme. */
export const MEMORY_PLAYBACK_BYTES = 32 * 1024 * 1024;

/**
 * Whether the web view's audio and video elements read the host's own
 * schemes. WebKitGTK's media player takes only http(s) and blob addresses,
 * so there the bytes are read through the scheme and played from memory.
 */
export function mediaReadsScheme(userAgent: string): boolean {
  return !(/\bLinux\b/.test(userAgent) && /AppleWebKit/.test(userAgent) && !/Chrome|Chromium|Android/.test(userAgent));
}

/** Reads at most `limit` bytes of `src` into a blob; null when the answer fails or is longer. */
export async function readWhole(src: string, limit: number, signal: AbortSignal): Promise<Blob | null> {
  const response = await fetch(src, { signal });
  if (!response.ok || !response.body) return null;
  const declared = Number(response.headers.get("content-length") ?? "");
  if (Number.isFinite(declared) && declared > limit) {
    void response.body.cancel().catch(() => undefined);
    return null;
  }
  const reader = response.body.getReader();
  const parts: BlobPart[] = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > limit) {
      void reader.cancel().catch(() => undefined);
      return null;
    }
    parts.push(value);
  }
  return new Blob(parts, { type: response.headers.get("content-type") ?? "" });
}

export type PlayableSource = { url: string | null; failed: boolean };

/**
 * The address an audio or video element plays `src` from: `src` itself
 * where the web view reads the media scheme, else the file's bytes in
 * memory (null while they load). A file over the limit, or one that cannot
 * be read, has failed, and shows as a card to download instead.
 */
export function usePlayableSource(src: string, size: number, enabled: boolean, userAgent: string = navigator.userAgent): PlayableSource {
  const direct = mediaReadsScheme(userAgent);
  const [loaded, setLoaded] = useState<{ src: string; url: string | null; failed: boolean } | null>(null);

  useEffect(() => {
    if (!enabled || direct) return;
    if (size > MEMORY_PLAYBACK_BYTES) {
      setLoaded({ src, url: null, failed: true });
      return;
    }
    const stop = new AbortController();
    let url: string | null = null;
    readWhole(src, MEMORY_PLAYBACK_BYTES, stop.signal).then(
      (blob) => {
        if (stop.signal.aborted) return;
        url = blob ? URL.createObjectURL(blob) : null;
        setLoaded({ src, url, failed: !blob });
      },
      () => {
        if (!stop.signal.aborted) setLoaded({ src, url: null, failed: true });
      },
    );
    return () => {
      stop.abort();
      if (url) URL.revokeObjectURL(url);
    };
  }, [src, size, enabled, direct]);

  if (direct) return { url: src, failed: false };
  if (!loaded || loaded.src !== src) return { url: null, failed: false };
  return { url: loaded.url, failed: loaded.failed };
}
