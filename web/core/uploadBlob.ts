// Feeds a file's bytes to the host: one stream of chunks to the service, or
// presigned parts straight to storage, four at a time with retries.

import { invoke, invokeRaw, listen } from "./bridge";
import { ApiError, apiFailure, hostFailure, type ApiReply } from "./api";

export const CHUNK_SIZE = 4 * 1024 * 1024;
export const PART_WORKERS = 4;
export const PART_ATTEMPTS = 4;
const RETRY_BASE_MS = 800;
export const FORGET_AFTER_MS = 30_000;

export const UPLOAD_FAILED = "The upload failed.";
export const CANCELLED = "cancelled";

export interface UploadBlobTarget {
  parts?: string[];
  partSize?: number;
  /** Service path of a single-stream upload; null for a part upload. */
  apiPath: string | null;
  contentType: string;
}

export interface PartRecord {
  n: number;
  etag: string;
}

export type ProgressFn = (sent: number, total: number) => void;

type UploadProgressEvent = { id: string; sent: number; total: number };
type UploadPartEvent = { id: string; n: number; sent: number };

/** True for the failure of an upload that was called off. */
export function isCancelled(error: unknown): boolean {
  return error instanceof ApiError && error.message === CANCELLED;
}

export function throwIfCancelled(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw new ApiError(0, CANCELLED);
}

// Aborts in flight by upload id, so that the mark an abort leaves on the host
// is always forgotten after it was made, never before.
const abortsSent = new Map<string, Promise<void>>();

/** Stops the upload on the host and marks its id there; sent once per id. */
export function abortUpload(uploadId: string): void {
  if (abortsSent.has(uploadId)) return;
  abortsSent.set(
    uploadId,
    invoke("upload_abort", { uploadId }).then(
      () => {},
      () => {},
    ),
  );
}

/** Drops the host's abort mark of the id, once any abort of it has been answered. */
export function forgetUpload(uploadId: string): void {
  const before = abortsSent.get(uploadId) ?? Promise.resolve();
  abortsSent.delete(uploadId);
  void before.then(() => invoke("upload_forget", { uploadId }).catch(() => {}));
}

/** The bytes of one slice; a file that cannot be read fails the upload plainly. */
async function bytesOf(file: Blob, start: number, end: number): Promise<Uint8Array<ArrayBuffer>> {
  try {
    return new Uint8Array(await file.slice(start, end).arrayBuffer());
  } catch {
    throw new ApiError(0, UPLOAD_FAILED);
  }
}

async function streamUpload(
  uploadId: string,
  file: Blob,
  target: UploadBlobTarget,
  onProgress: ProgressFn,
  signal?: AbortSignal,
) {
  const unlisten = await listen<UploadProgressEvent>("upload:progress", ({ payload }) => {
    if (payload.id === uploadId) onProgress(payload.sent, file.size);
  });
  // Until the finish has taken the host's entry, any way out must end it, or
  // its request would wait for bytes that never come.
  let finishing = false;
  try {
    throwIfCancelled(signal);
    await invoke("upload_open", {
      uploadId,
      url: null,
      apiPath: target.apiPath,
      contentType: target.contentType,
      total: file.size,
    });
    for (let start = 0; start < file.size; start += CHUNK_SIZE) {
      throwIfCancelled(signal);
      const chunk = await bytesOf(file, start, Math.min(file.size, start + CHUNK_SIZE));
      try {
        await invokeRaw("upload_chunk", chunk, { "x-upload-id": uploadId });
      } catch {
        // An aborted or broken stream reports its failure at the finish.
        break;
      }
    }
    throwIfCancelled(signal);
    finishing = true;
    const reply = await invoke<ApiReply>("upload_finish", { uploadId });
    if (reply.status < 200 || reply.status >= 300) apiFailure(reply.status, reply.body);
    return [] as PartRecord[];
  } catch (e) {
    if (!finishing) abortUpload(uploadId);
    throw e instanceof ApiError ? e : hostFailure(e, UPLOAD_FAILED);
  } finally {
    unlisten();
    forgetUpload(uploadId);
  }
}

/** Waits `ms`, or less when the upload is called off meanwhile. */
function pause(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise<void>((resolve) => {
    const done = () => {
      clearTimeout(timer);
      signal?.removeEventListener("abort", done);
      resolve();
    };
    const timer = setTimeout(done, ms);
    signal?.addEventListener("abort", done);
  });
}

async function partUpload(
  uploadId: string,
  file: Blob,
  target: UploadBlobTarget,
  onProgress: ProgressFn,
  signal?: AbortSignal,
) {
  const urls = target.parts ?? [];
  const partSize = target.partSize ?? file.size;
  const sentByPart = new Map<number, number>();
  const report = () => {
    let sum = 0;
    for (const sent of sentByPart.values()) sum += sent;
    onProgress(Math.min(sum, file.size), file.size);
  };
  const setSent = (n: number, sent: number) => {
    sentByPart.set(n, sent);
    report();
  };

  const unlisten = await listen<UploadPartEvent>("upload:part", ({ payload }) => {
    if (payload.id === uploadId) setSent(payload.n, payload.sent);
  });

  const done: PartRecord[] = [];
  let next = 0;
  let stopped = false;

  const sendPart = async (i: number) => {
    const n = i + 1;
    const start = i * partSize;
    const end = Math.min(file.size, (i + 1) * partSize);
    const bytes = await bytesOf(file, start, end);
    for (let attempt = 1; ; attempt++) {
      throwIfCancelled(signal);
      try {
        const etag = await invokeRaw<string>("upload_part", bytes, {
          "x-upload-id": uploadId,
          "x-part": String(n),
          "x-part-url": urls[i],
        });
        done.push({ n, etag });
        setSent(n, end - start);
        return;
      } catch (e) {
        const { message: text } = hostFailure(e, UPLOAD_FAILED);
        if (text === CANCELLED) throw new ApiError(0, CANCELLED);
        setSent(n, 0);
        if (attempt >= PART_ATTEMPTS) throw new ApiError(0, `${text} The upload stopped — try again.`);
        await pause(RETRY_BASE_MS * 2 ** (attempt - 1), signal);
      }
    }
  };

  const worker = async () => {
    while (!stopped && next < urls.length) {
      throwIfCancelled(signal);
      await sendPart(next++);
    }
  };

  try {
    throwIfCancelled(signal);
    const workers = Array.from({ length: Math.min(PART_WORKERS, urls.length) }, () =>
      worker().catch((e: unknown) => {
        if (!stopped) {
          stopped = true;
          abortUpload(uploadId);
        }
        throw e;
      }),
    );
    await Promise.all(workers);
    return done.sort((a, b) => a.n - b.n);
  } finally {
    unlisten();
    // Parts still in flight stop on the host's mark, so it stays a while.
    setTimeout(() => forgetUpload(uploadId), FORGET_AFTER_MS);
  }
}

/**
 * Uploads the file's bytes: the sorted part records for a part upload, an
 * empty list for a single stream. An aborted `signal` ends it with the
 * `ApiError` "cancelled".
 */
export function uploadBlob(
  uploadId: string,
  file: Blob,
  target: UploadBlobTarget,
  onProgress: ProgressFn = () => {},
  signal?: AbortSignal,
): Promise<PartRecord[]> {
  return target.parts
    ? partUpload(uploadId, file, target, onProgress, signal)
    : streamUpload(uploadId, file, target, onProgress, signal);
}
