// What kind of file a name stands for, how the kind reads, and which files preview.

export type FileKind = "image" | "video" | "audio" | "pdf" | "text" | "sheet" | "slides" | "doc" | "design" | "archive" | "other";

export const KIND_LABELS: Readonly<Record<FileKind, string>> = {
  image: "Image",
  video: "Video",
  audio: "Audio",
  pdf: "PDF",
  text: "Text",
  sheet: "Spreadsheet",
  slides: "Presentation",
  doc: "Document",
  design: "Design file",
  archive: "Archive",
  other: "File",
};

/** The existing-file picker's kind tabs, in order. */
export const FILE_KIND_FILTERS: ReadonlyArray<{ label: string; kinds: readonly FileKind[] | null }> = [
  { label: "All", kinds: null },
  { label: "Images", kinds: ["image"] },
  { label: "PDFs", kinds: ["pdf"] },
  { label: "Documents", kinds: ["doc", "text", "sheet", "slides"] },
  { label: "Audio & video", kinds: ["audio", "video"] },
  { label: "Other", kinds: ["design", "archive", "other"] },
];

// Checked in this order; the first match wins.
const RULES: ReadonlyArray<readonly [FileKind, readonly string[]]> = [
  ["video", ["mp4", "webm", "mov", "m4v"]],
  ["audio", ["mp3", "wav", "m4a", "aac", "ogg", "flac"]],
  ["pdf", ["pdf"]],
  ["text", ["txt", "md", "csv"]],
  ["sheet", ["xls", "xlsx", "ods", "numbers"]],
  ["slides", ["ppt", "pptx", "odp", "key"]],
  ["doc", ["doc", "docx", "odt", "rtf", "pages"]],
  ["design", ["psd", "ai", "sketch", "fig", "xd", "heic", "tif", "tiff"]],
  ["archive", ["zip", "rar", "7z", "tar", "gz"]],
  ["video", ["avi", "mkv"]],
];
const PICTURES = ["png", "jpg", "jpeg", "gif", "webp", "avif"];
const MAC_PICTURES = ["heic", "tif", "tiff"];

/** The text after the last "." of the name, lower-cased; the whole name when it has none. */
function extension(name: string): string {
  return name.slice(name.lastIndexOf(".") + 1).toLowerCase();
}

function currentUserAgent(): string {
  return typeof navigator === "undefined" ? "" : navigator.userAgent;
}

function namesMac(userAgent: string): boolean {
  return /Macintosh|Mac OS X/.test(userAgent);
}

/** The file's kind by its name; HEIC and TIFF are pictures only where the web view can show them, on a Mac. */
export function fileKind(name: string, userAgent: string = currentUserAgent()): FileKind {
  const ext = extension(name);
  if (PICTURES.includes(ext) || (MAC_PICTURES.includes(ext) && namesMac(userAgent))) return "image";
  if (ext === "webm" && name.toLowerCase().startsWith("voice note")) return "audio";
  return RULES.find(([, extensions]) => extensions.includes(ext))?.[0] ?? "other";
}

/** Videos the web view can play: any but AVI and Matroska. */
export function isPlayableVideo(name: string): boolean {
  const ext = extension(name);
  return ext !== "avi" && ext !== "mkv";
}

/** The viewer previews pictures, PDFs, text, playable videos and audio. */
export function isPreviewable(name: string, userAgent: string = currentUserAgent()): boolean {
  const kind = fileKind(name, userAgent);
  if (kind === "video") return isPlayableVideo(name);
  return kind === "image" || kind === "pdf" || kind === "text" || kind === "audio";
}

/** The viewer's words for a file it cannot show. */
export function noPreviewText(kind: FileKind): string {
  return `No preview for a ${KIND_LABELS[kind].toLowerCase()}. Download it, or open it in its app.`;
}
