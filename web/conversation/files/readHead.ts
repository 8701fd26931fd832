// Reading the start of a message file through the host, never more.

/** The text preview's window: the first 128 KiB. */
export const PREVIEW_BYTES = 131_072;

export interface Head {
  ok: boolean;
  contentType: string;
  bytes: Uint8Array;
}

/**
 * Asks for the first `limit` bytes and reads at most that many of the
 * answer, whatever it is: a service that ignores the range and sends the
 * whole file costs no more than the window.
 */
export async function readHead(src: string, limit: number = PREVIEW_BYTES, signal?: AbortSignal): Promise<Head> {
  const response = await fetch(src, { headers: { range: `bytes=0-${limit - 1}` }, signal });
  const contentType = response.headers.get("content-type") ?? "";
  const out = new Uint8Array(limit);
  let filled = 0;
  const reader = response.body?.getReader();
  if (reader) {
    try {
      while (filled < limit) {
        const { done, value } = await reader.read();
        if (done) break;
        const take = Math.min(value.length, limit - filled);
        out.set(value.subarray(0, take), filled);
        filled += take;
      }
    } finally {
      // The rest of a long answer is not wanted.
      void reader.cancel().catch(() => undefined);
    }
  }
  return { ok: response.ok, contentType, bytes: out.subarray(0, filled) };
}

/** The type without its parameters, lower-cased. */
export function typeEssence(contentType: string): string {
  return contentType.split(";")[0].trim().toLowerCase();
}
