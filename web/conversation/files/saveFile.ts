// Saving a message file into the Downloads folder, with one toast that
// follows the download from start to end.

import { ApiError } from "../../core/api";
import { downloadFile } from "../../core/media";
import { revealFile } from "../../core/host";
import { toast } from "../../ui/toast";
import { formatSize } from "../markup/formats";

const NOT_SAVED = "That file could not be saved.";
const NOT_SHOWN = "Could not show it.";

function failureText(failure: unknown, fallback: string): string {
  if (failure instanceof ApiError || failure instanceof Error) return failure.message || fallback;
  if (typeof failure === "string" && failure !== "") return failure;
  return fallback;
}

/** "Downloading a.pdf · 42%", or the bytes so far when the size is unknown. */
export function progressText(name: string, sent: number, total: number): string {
  const done = total > 0 ? `${Math.floor((sent / total) * 100)}%` : formatSize(sent);
  return `Downloading ${name} · ${done}`;
}

/**
 * Downloads the file at `path` (and opens it when asked); the outcome shows in one toast.
 * `size`, the file's size as its message gives it, lets the host tell a cut download.
 */
export async function saveFile(path: string, name: string, open = false, size?: number): Promise<void> {
  const id = toast.loading(`Downloading ${name}…`);
  try {
    const saved = await downloadFile(path, name, {
      open,
      size,
      onProgress: (sent, total) => toast.loading(progressText(name, sent, total), { id }),
    });
    toast.success(open ? `Opened ${name}` : "Saved to Downloads", {
      id,
      action: {
        label: "Show",
        onClick: () => {
          revealFile(saved).catch((failure: unknown) => toast.error(failureText(failure, NOT_SHOWN)));
        },
      },
    });
  } catch (failure) {
    toast.error(failureText(failure, NOT_SAVED), { id });
  }
}
