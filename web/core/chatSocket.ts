// The realtime stream of one open workspace: a WebSocket opened from the
// page with a one-time ticket, kept alive through silence and outages with
// back-off, and stopped for good when the service refuses the user.

import { ApiError } from "./api";
import type { ApiClient } from "./apiClient";
import { appEnvironment } from "./host";
import type { ClientFrame, IncomingFrame } from "./realtimeFrames";
import type { AppEnvironment } from "./records";
import { isObject } from "./recordChecks";

export const WATCHDOG_EVERY_MS = 15_000;
export const SILENCE_LIMIT_MS = 75_000;
export const FRESH_LIMIT_MS = 40_000;
export const BACKOFF_BASE_MS = 1_000;
export const BACKOFF_CAP_MS = 15_000;
export const JITTER_MS = 500;
/** Frames longer than this are dropped unread (they still count as heard). */
export const MAX_FRAME_CHARS = 4 * 1024 * 1024;

const CONNECTING = 0;
const OPEN = 1;

export type FrameListener = (frame: IncomingFrame) => void;
export type StatusListener = (usable: boolean) => void;

/** The part of a WebSocket the stream uses. */
export interface StreamSocket {
  readonly readyState: number;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: ((event: unknown) => void) | null;
  send(text: string): void;
  close(): void;
}

export interface ChatSocketOptions {
  environment?: () => Promise<AppEnvironment>;
  openSocket?: (url: string) => StreamSocket;
  /** Uniform in [0, 1): the jitter's source. */
  random?: () => number;
}

/** The wait before attempt `attempt` (1-based), without jitter: 1, 2, 4, 8, then 15 s. */
export function backoffDelay(attempt: number): number {
  return Math.min(BACKOFF_CAP_MS, BACKOFF_BASE_MS * 2 ** Math.min(Math.max(attempt, 1) - 1, 4));
}

function isFrame(value: unknown): value is IncomingFrame {
  return isObject(value) && typeof value.type === "string";
}

/** One listener's failure must not keep the frame from the others. */
function safely(run: () => void): void {
  try {
    run();
  } catch (e) {
    console.error(e);
  }
}

export class ChatSocket {
  readonly api: Pick<ApiClient, "ticket">;
  /** Called on every "ready" after the first: frames sent while down are not replayed. */
  onReconnect: () => void = () => {};
  /** Called once when the service refuses the user. */
  onRefused: (reason: string) => void = () => {};

  private ws: StreamSocket | null = null;
  private readonly listeners = new Set<FrameListener>();
  private readonly statusListeners = new Set<StatusListener>();
  private attempt = 0;
  private retry: ReturnType<typeof setTimeout> | null = null;
  private watchdog: ReturnType<typeof setInterval> | null = null;
  private lastHeard = Date.now();
  private closed = false;
  private everUp = false;
  private refused: string | null = null;
  // Number of the latest dial: an earlier one whose ticket comes late opens nothing.
  private latestDial = 0;
  private readonly environment: () => Promise<AppEnvironment>;
  private readonly openSocket: (url: string) => StreamSocket;
  private readonly random: () => number;

  constructor(api: Pick<ApiClient, "ticket">, options: ChatSocketOptions = {}) {
    this.api = api;
    this.environment = options.environment ?? appEnvironment;
    this.openSocket = options.openSocket ?? ((url) => new WebSocket(url) as unknown as StreamSocket);
    this.random = options.random ?? Math.random;
  }

  connect(): void {
    this.closed = false;
    void this.dial();
    if (this.watchdog !== null) clearInterval(this.watchdog);
    this.watchdog = setInterval(() => this.checkSilence(), WATCHDOG_EVERY_MS);
  }

  close(): void {
    this.closed = true;
    this.latestDial += 1;
    this.cancelRetry();
    if (this.watchdog !== null) clearInterval(this.watchdog);
    this.watchdog = null;
    const ws = this.ws;
    this.ws = null;
    if (ws) this.shut(ws);
  }

  /** Sends a frame when the stream is open; otherwise drops it. Answers whether it went out. */
  send(frame: ClientFrame): boolean {
    const ws = this.ws;
    if (!ws || ws.readyState !== OPEN) return false;
    try {
      ws.send(JSON.stringify(frame));
      return true;
    } catch {
      // A socket that fails to send is about to close; its close handles it.
      return false;
    }
  }

  on(listener: FrameListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  onStatus(listener: StatusListener): () => void {
    this.statusListeners.add(listener);
    return () => this.statusListeners.delete(listener);
  }

  /** Asks for a fresh connection when the current one may be stale (online, focus, visibility). */
  tickle(): void {
    if (this.closed || this.refused !== null) return;
    const ws = this.ws;
    if (ws && ws.readyState === CONNECTING) return;
    if (ws && ws.readyState === OPEN && Date.now() - this.lastHeard < FRESH_LIMIT_MS) return;
    if (ws) this.lost(ws);
    this.cancelRetry();
    this.attempt = 0;
    void this.dial();
  }

  private async dial(): Promise<void> {
    if (this.closed || this.refused !== null) return;
    const dial = ++this.latestDial;
    const stale = () => this.closed || this.refused !== null || dial !== this.latestDial;
    try {
      const [answer, environment] = await Promise.all([this.api.ticket(), this.environment()]);
      if (stale()) return;
      const ticket = answer?.ticket;
      if (typeof ticket !== "string" || ticket === "") throw new Error("The service gave no ticket.");
      // The ticket goes into the URL exactly as it came.
      const ws = this.openSocket(`${environment.wsBase}/api/chat/ws?ticket=${ticket}`);
      this.ws = ws;
      this.lastHeard = Date.now();
      ws.onmessage = (event) => this.heard(ws, event.data);
      ws.onclose = () => this.lost(ws);
    } catch (e) {
      if (stale()) return;
      if (e instanceof ApiError && e.status === 403) {
        this.refuse(e.code || "forbidden");
        return;
      }
      this.again();
    }
  }

  private heard(ws: StreamSocket, data: unknown): void {
    if (ws !== this.ws) return;
    this.lastHeard = Date.now();
    if (typeof data !== "string" || data.length > MAX_FRAME_CHARS) return;
    let frame: unknown;
    try {
      frame = JSON.parse(data);
    } catch {
      return;
    }
    if (!isFrame(frame)) return;
    if (frame.type === "ping") {
      try {
        ws.send('{"type":"pong"}');
      } catch {
        // Closing anyway.
      }
      return;
    }
    if (frame.type === "ready") {
      this.attempt = 0;
      for (const listener of [...this.statusListeners]) safely(() => listener(true));
      if (this.everUp) safely(() => this.onReconnect());
      this.everUp = true;
    } else if (frame.type === "access") {
      const reason = typeof frame.reason === "string" && frame.reason !== "" ? frame.reason : "forbidden";
      this.refuse(reason);
    }
    for (const listener of [...this.listeners]) safely(() => listener(frame));
  }

  private refuse(reason: string): void {
    if (this.refused !== null) return;
    this.refused = reason;
    this.cancelRetry();
    safely(() => this.onRefused(reason));
  }

  private lost(ws: StreamSocket): void {
    if (ws !== this.ws) return;
    this.ws = null;
    this.shut(ws);
    for (const listener of [...this.statusListeners]) safely(() => listener(false));
    this.again();
  }

  private shut(ws: StreamSocket): void {
    ws.onmessage = null;
    ws.onclose = null;
    try {
      ws.close();
    } catch {
      // Already gone.
    }
  }

  private again(): void {
    if (this.closed || this.refused !== null || this.retry !== null) return;
    this.attempt += 1;
    const wait = backoffDelay(this.attempt) + this.random() * JITTER_MS;
    this.retry = setTimeout(() => {
      this.retry = null;
      void this.dial();
    }, wait);
  }

  private cancelRetry(): void {
    if (this.retry !== null) clearTimeout(this.retry);
    this.retry = null;
  }

  private checkSilence(): void {
    const ws = this.ws;
    if (ws && Date.now() - this.lastHeard > SILENCE_LIMIT_MS) this.lost(ws);
  }
}
