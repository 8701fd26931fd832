// The voice recorder's rules that need no microphone: the recording type,
// the error texts, the file's name and the bar's time and meter.

/** A voice note stops by itself at three minutes. */
export const VOICE_LIMIT_MS = 180_000;
/** The bar counts down in the last 15 seconds. */
export const VOICE_ENDING_MS = 15_000;
export const METER_CELLS = 24;

export const CANNOT_RECORD = "This computer can't record here.";
export const NOTHING_RECORDED = "Nothing was recorded. Try again.";

/** The bar's text for a microphone that could not be had, by the failure's name. */
export function microphoneErrorText(name: string | undefined): string {
  switch (name) {
    case "NotAllowedError":
    case "SecurityError":
      return "Velmo isn't allowed to use the microphone. Turn it on in System Settings → Privacy & Security → Microphone.";
    case "NotFoundError":
    case "OverconstrainedError":
      return "No microphone found.";
    case "NotReadableError":
    case "AbortError":
      return "The microphone couldn't start. Another app may be using it.";
    default:
      return "The microphone couldn't start.";
  }
}

export interface RecordingType {
  type: string;
  extension: string;
}

/** Safari-like: names AppleWebKit but not Chrome, Chromium or Edge. WebKitGTK counts. */
export function isSafariLike(userAgent: string): boolean {
  return /AppleWebKit/.test(userAgent) && !/Chrome|Chromium|Edg\//.test(userAgent);
}

/** The types to try, best first, for the web view. */
export function recordingTypes(userAgent: string): RecordingType[] {
  const mp4 = { type: "audio/mp4", extension: "m4a" };
  const opus = { type: "audio/webm;codecs=opus", extension: "webm" };
  const webm = { type: "audio/webm", extension: "webm" };
  return isSafariLike(userAgent) ? [mp4, opus, webm] : [opus, webm, mp4, { type: "audio/ogg;codecs=opus", extension: "ogg" }];
}

/** The first type the recorder supports; none: the recorder's own default ("") as webm. */
export function chooseRecordingType(userAgent: string, isSupported: (type: string) => boolean): RecordingType {
  return recordingTypes(userAgent).find(({ type }) => isSupported(type)) ?? { type: "", extension: "webm" };
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** "Voice note 0m07s.m4a": the duration, at most three minutes, in whole seconds. */
export function voiceNoteName(durationMs: number, extension: string): string {
  const seconds = Math.floor(Math.min(Math.max(durationMs, 0), VOICE_LIMIT_MS) / 1000);
  return `Voice note ${Math.floor(seconds / 60)}m${twoDigits(seconds % 60)}s.${extension}`;
}

/** The file's type: the recorder's without parameters, else the chosen one, else "audio/webm". */
export function voiceNoteType(recorderType: string | undefined, chosen: string): string {
  const bare = (recorderType ?? "").split(";")[0].trim();
  if (bare !== "") return bare;
  return chosen.split(";")[0].trim() || "audio/webm";
}

function clock(ms: number): string {
  const seconds = Math.floor(ms / 1000);
  return `${Math.floor(seconds / 60)}:${twoDigits(seconds % 60)}`;
}

/** The bar's time: "Allow the microphone…" while asking, "15s left" near the end, else "0:07 / 3:00". */
export function voiceBarTime(phase: "asking" | "recording", elapsedMs: number): { text: string; ending: boolean } {
  if (phase === "asking") return { text: "Allow the microphone…", ending: false };
  const left = VOICE_LIMIT_MS - elapsedMs;
  if (left <= VOICE_ENDING_MS) return { text: `${Math.max(0, Math.ceil(left / 1000))}s left`, ending: true };
  return { text: `${clock(elapsedMs)} / ${clock(VOICE_LIMIT_MS)}`, ending: false };
}

/** How many of the meter's 24 cells are lit for a level from 0 to 1. */
export function litCells(level: number): number {
  const reach = Math.min(1, Math.max(0, level) * 2.4);
  let lit = 0;
  while (lit < METER_CELLS && lit / METER_CELLS < reach) lit += 1;
  return lit;
}
