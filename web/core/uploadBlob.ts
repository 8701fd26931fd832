// Feeds a file's bytes to the host: one stream of chunks to the service, or
// presigned parts straight to storage, four at a time with retries.

import { invoke, invokeRaw, listen } from "./bridge";
import { ApiError, apiFailure, hostFailure, type ApiReply } from "./api";

export const CHUNK_SIZE = 4 * 1024 * 1024;
export const PART_WORKERS = 4;
export const PART_ATTEMPTS = 4;
const RETRY_BASE_MS = 800;
export const FORGET_AFTER_MS = 30_000;

const UPLOAD_FAILED = "The upload failed.";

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

function forget(uploadId: string): void {
  invoke("upload_forget", { uploadId }).catch(() => {});
}

async function bytesOf(file: Blob, start: number, end: number): Promise<Uint8Array<ArrayBuffer>> {
  return new Uint8Array(await file.slice(start, end).arrayBuffer());
}

async function streamUpload(uploadId: string, file: Blob, target: UploadBlobTarget, onProgress: ProgressFn) {
  const unlisten = await listen<UploadProgressEvent>("upload:progress", ({ payload }) => {
    if (payload.id === uploadId) onProgress(payload.sent, file.size);
  });
  try {
    try {
      await invoke("upload_open", {
        uploadId,
        url: null,
        apiPath: target.apiPath,
        contentType: target.contentType,
        total: file.size,
      });
      for (let start = 0; start < file.size; start += CHUNK_SIZE) {
        const chunk = await bytesOf(file, start, Math.min(file.size, start + CHUNK_SIZE));
        try {
          await invokeRaw("upload_chunk", chunk, { "x-upload-id": uploadId });
        } catch {
          // An aborted or broken stream reports its failure at the finish.
          break;
        }
      }
      const reply = await invoke<ApiReply>("upload_finish", { uploadId });
      if (reply.status < 200 || reply.status >= 300) apiFailure(reply.status, reply.body);
    } catch (e) {
      throw e instanceof ApiError ? e : hostFailure(e, UPLOAD_FAILED);
    }
    return [] as PartRecord[];
  } finally {
    unlisten();
    forget(uploadId);
  }
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function partUpload(uploadId: string, file: Blob, target: UploadBlobTarget, onProgress: ProgressFn) {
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
        if (text === "cancelled") throw new ApiError(0, "cancelled");
        setSent(n, 0);
        if (attempt >= PART_ATTEMPTS) throw new ApiError(0, `${text} The upload stopped — try again.`);
        await wait(RETRY_BASE_MS * 2 ** (attempt - 1));
      }
    }
  };

  const worker = async () => {
    while (!stopped && next < urls.length) {
      await sendPart(next++);
    }
  };

  try {
    const workers = Array.from({ length: Math.min(PART_WORKERS, urls.length) }, () =>
      worker().catch((e: unknown) => {
        if (!stopped) {
          stopped = true;
          invoke("upload_abort", { uploadId }).catch(() => {});
        }
        throw e;
      }),
    );
    await Promise.all(workers);
    return done.sort((a, b) => a.n - b.n);
  } finally {
    unlisten();
    setTimeout(() => forget(uploadId), FORGET_AFTER_MS);
  }
}

/**
 * Uploads the file's bytes: the sorted part records for a part upload, an
 * empty list for a single stream.
 */
export function uploadBlob(
  uploadId: string,
  file: Blob,
  target: UploadBlobTarget,
  onProgress: ProgressFn = () => {},
): Promise<PartRecord[]> {
  return target.parts ? partUpload(uploadId, file, target, onProgress) : streamUpload(uploadId, file, target, onProgress);
}
