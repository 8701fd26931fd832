// Which files may be shared in chat, and how their sizes read.

/** The largest file that may be shared: 500 MiB. */
export const FILE_LIMIT = 524_288_000;

/** Work-file kinds and their extensions, in display order. */
export const FILE_KINDS: Readonly<Record<string, readonly string[]>> = {
  Pictures: ["png", "jpg", "jpeg", "webp", "gif", "heic", "avif", "tif", "tiff"],
  Design: ["psd", "ai", "sketch", "fig", "xd"],
  Documents: [
    "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods", "odp",
    "rtf", "txt", "md", "csv", "key", "pages", "numbers",
  ],
  Archives: ["zip", "rar", "7z", "tar", "gz"],
  Video: ["mp4", "mov", "webm", "m4v", "avi", "mkv"],
  Sound: ["mp3", "wav", "m4a", "aac", "ogg", "flac"],
};

export const SHAREABLE_EXTENSIONS: readonly string[] = Object.values(FILE_KINDS).flat();

/** The accept filter of the composer's file picker. */
export const FILE_ACCEPT = SHAREABLE_EXTENSIONS.map((ext) => "." + ext).join(",");

const GIB = 1024 ** 3;
const MIB = 1024 ** 2;

export function sizeText(bytes: number): string {
  return bytes >= GIB ? `${(bytes / GIB).toFixed(1)} GB` : `${(bytes / MIB).toFixed(1)} MB`;
}

export type ShareRefusal = { kind: "empty" | "size" | "type"; message: string };

/** The lower-cased text after the last dot, or null when there is none (or the dot leads the name). */
function extensionOf(name: string): string | null {
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return null;
  const ext = name.slice(dot + 1).toLowerCase();
  return ext === "" ? null : ext;
}

/** Nothing when the file may be shared, else why not. */
export function checkShareable(file: { name: string; size: number }): ShareRefusal | undefined {
  const ext = extensionOf(file.name);
  if (ext === null || !SHAREABLE_EXTENSIONS.includes(ext)) {
    const what = ext === null ? "Files without an extension" : `.${ext} files`;
    return {
      kind: "type",
      message: `${what} can't be shared in chat — work files only: pictures, documents, design files, archives, video and sound.`,
    };
  }
  if (file.size === 0) return { kind: "empty", message: `${file.name} is empty.` };
  if (file.size > FILE_LIMIT) {
    return { kind: "size", message: `${file.name} is ${sizeText(file.size)} — files up to 500 MB.` };
  }
  return undefined;
}
