// Message files through the host: the media URL the web view loads them
// from, and saving one into the Downloads folder.

import { ApiError, hostFailure } from "./api";
import { invoke, listen } from "./bridge";

const NOT_SAVED = "That file could not be saved.";

/** The host's media URL of a file path (the file's `url` without "/api"). */
export function mediaUrl(path: string, userAgent: string = navigator.userAgent): string {
  return (/windows/i.test(userAgent) ? "http://bvfile.localhost" : "bvfile://localhost") + path;
}

type DownloadProgressEvent = { id: string; sent: number; total: number };

export interface DownloadOptions {
  /** Open the saved file with its default program. */
  open?: boolean;
  /** The file's size as its message gives it: a shorter download is cut off. */
  size?: number;
  onProgress?: (sent: number, total: number) => void;
}

/** Saves a message file into the Downloads folder; answers the saved file's full path. */
export async function downloadFile(path: string, fileName: string, options: DownloadOptions = {}): Promise<string> {
  const downloadId = crypto.randomUUID();
  const unlisten = await listen<DownloadProgressEvent>("download:progress", ({ payload }) => {
    if (payload.id === downloadId) options.onProgress?.(payload.sent, payload.total);
  });
  try {
    const size = options.size;
    const known = size !== undefined && Number.isSafeInteger(size) && size > 0 ? { size } : {};
    return await invoke<string>("file_save", { downloadId, path, fileName, open: options.open === true, ...known });
  } catch (e) {
    throw e instanceof ApiError ? e : hostFailure(e, NOT_SAVED);
  } finally {
    unlisten();
  }
}
