// Drives the upload queue without the composer, for the upload benchmark.
// It is never part of the program's assets: the benchmark builds it on its
// own and runs it inside the program's page, the only page that may call the
// host. A file input it adds takes the benchmark's file from disk, so the
// page holds no more of the file than the queue itself reads.

import { createApiClient } from "../apiClient";
import { scopeKey } from "../scopeKey";
import { UploadQueueModel } from "../uploadQueue";

const INPUT_ID = "bv-upload-driver-file";

export interface DriverRun {
  /** From the start until the service answered the complete. */
  ms: number;
  phase: string;
  error: string | null;
  messageId: string | null;
}

/** Adds the file input the benchmark hands its file to (once). */
function addFileInput(): string {
  if (!document.getElementById(INPUT_ID)) {
    const input = document.createElement("input");
    input.type = "file";
    input.id = INPUT_ID;
    input.style.cssText = "position:fixed;left:0;top:0;width:4px;height:4px;opacity:0.01;z-index:99999";
    document.body.append(input);
  }
  return "#" + INPUT_ID;
}

/** Uploads the input's file into a conversation through a queue of its own. */
function upload(workspaceId: string, channelId: string): Promise<DriverRun> {
  const input = document.getElementById(INPUT_ID) as HTMLInputElement | null;
  const file = input?.files?.[0];
  if (!file) return Promise.reject(new Error("no file picked"));
  const queue = new UploadQueueModel();
  const scope = scopeKey(channelId, null);
  return new Promise<DriverRun>((resolve) => {
    let ms = 0;
    let messageId: string | null = null;
    queue.onLand((message) => {
      messageId = message.id;
    });
    const started = performance.now();
    const stop = queue.subscribe(() => {
      const [item] = queue.in(scope);
      if (!item) {
        stop();
        resolve({ ms, phase: "done", error: null, messageId });
      } else if (item.phase === "done" && ms === 0) {
        ms = performance.now() - started;
      } else if (item.phase === "failed") {
        stop();
        resolve({ ms: performance.now() - started, phase: item.phase, error: item.error, messageId });
      }
    });
    queue.start(createApiClient(workspaceId), channelId, null, [file]);
  });
}

declare global {
  interface Window {
    velmoUploadDriver?: { addFileInput: typeof addFileInput; upload: typeof upload };
  }
}

window.velmoUploadDriver = { addFileInput, upload };
