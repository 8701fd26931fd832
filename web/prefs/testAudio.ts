// Test stand-ins for the page's audio elements and notifications.

import { vi } from "vitest";

/** What the fakes did, in order: "sound <src>" and "notification <title>". */
export const mediaLog: string[] = [];

export class FakeAudio {
  static made: FakeAudio[] = [];
  static refuse = false;
  src = "";
  preload = "";
  currentTime = 5;
  plays = 0;
  dataset: Record<string, string> = {};
  constructor() {
    FakeAudio.made.push(this);
  }
  play(): Promise<void> {
    this.plays++;
    mediaLog.push(`sound ${this.src}`);
    return FakeAudio.refuse ? Promise.reject(new Error("NotAllowedError")) : Promise.resolve();
  }
}

/** The sounds played since the fakes were installed, by file, in order. */
export function playedSounds(): string[] {
  return mediaLog.filter((e) => e.startsWith("sound ")).map((e) => e.slice(6));
}

export class FakeNotification {
  static shown: FakeNotification[] = [];
  title: string;
  body: string;
  closed = false;
  onclick: (() => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor(title: string, options: { body?: string } = {}) {
    this.title = title;
    this.body = options.body ?? "";
    FakeNotification.shown.push(this);
    mediaLog.push(`notification ${title}`);
  }
  close() {
    this.closed = true;
    this.onclose?.();
  }
  click() {
    this.onclick?.();
  }
}

/** Puts the fakes in place of Audio and Notification; the returned function undoes it. */
export function installMediaFakes(): () => void {
  FakeAudio.made = [];
  FakeAudio.refuse = false;
  mediaLog.length = 0;
  FakeNotification.shown = [];
  vi.stubGlobal("Audio", FakeAudio);
  vi.stubGlobal("Notification", FakeNotification);
  return () => vi.unstubAllGlobals();
}

/** Makes the page report this user agent and platform. */
export function pretendPlatform(userAgent: string, platform: string): void {
  vi.spyOn(navigator, "userAgent", "get").mockReturnValue(userAgent);
  vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
}

export const LINUX_AGENT = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
export const MAC_AGENT = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)";
export const WINDOWS_AGENT = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko)";
