// One voice recording, outside React: asking for the microphone, recording
// in slices, the level meter and the time, and the file at the end. Every
// way it ends lets go of the microphone.

import {
  CANNOT_RECORD,
  chooseRecordingType,
  microphoneErrorText,
  NOTHING_RECORDED,
  VOICE_LIMIT_MS,
  voiceNoteName,
  voiceNoteType,
} from "../voiceNote";

export type VoicePhase = { phase: "idle" } | { phase: "asking" } | { phase: "recording"; startedAt: number } | { phase: "error"; message: string };

export type VoiceSnapshot = { state: VoicePhase; level: number; elapsed: number };

/** What a recording needs of the web view; tests give their own. */
export type VoiceEnvironment = {
  getUserMedia?: (constraints: MediaStreamConstraints) => Promise<MediaStream>;
  MediaRecorder?: { new (stream: MediaStream, options?: MediaRecorderOptions): MediaRecorder; isTypeSupported(type: string): boolean };
  AudioContext?: new () => AudioContext;
  userAgent: string;
  now: () => number;
  setInterval: (f: () => void, ms: number) => unknown;
  clearInterval: (id: unknown) => void;
  setTimeout: (f: () => void, ms: number) => unknown;
  clearTimeout: (id: unknown) => void;
  requestAnimationFrame: (f: () => void) => unknown;
  cancelAnimationFrame: (id: unknown) => void;
};

export const SLICE_MS = 250;
const TICK_MS = 250;

export function pageVoiceEnvironment(): VoiceEnvironment {
  const media = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
  return {
    getUserMedia: media?.getUserMedia ? (c) => media.getUserMedia(c) : undefined,
    MediaRecorder: typeof MediaRecorder === "undefined" ? undefined : MediaRecorder,
    AudioContext: typeof AudioContext === "undefined" ? undefined : AudioContext,
    userAgent: typeof navigator === "undefined" ? "" : navigator.userAgent,
    now: () => Date.now(),
    setInterval: (f, ms) => window.setInterval(f, ms),
    clearInterval: (id) => window.clearInterval(id as number),
    setTimeout: (f, ms) => window.setTimeout(f, ms),
    clearTimeout: (id) => window.clearTimeout(id as number),
    requestAnimationFrame: (f) => window.requestAnimationFrame(f),
    cancelAnimationFrame: (id) => window.cancelAnimationFrame(id as number),
  };
}

type Running = {
  stream: MediaStream;
  recorder: MediaRecorder | null;
  chunks: Blob[];
  type: string;
  extension: string;
  keep: boolean;
  stopped: boolean;
  audio: AudioContext | null;
  frame: unknown;
  tick: unknown;
  limit: unknown;
};

export class VoiceRecorder {
  private snapshot: VoiceSnapshot = { state: { phase: "idle" }, level: 0, elapsed: 0 };
  private listeners = new Set<() => void>();
  private attempt = 0;
  private running: Running | null = null;

  constructor(
    private readonly env: VoiceEnvironment,
    private readonly onFile: (file: File) => void,
  ) {}

  get(): VoiceSnapshot {
    return this.snapshot;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(change: Partial<VoiceSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...change };
    this.listeners.forEach((l) => l());
  }

  start(): void {
    if (this.running || this.snapshot.state.phase === "asking" || this.snapshot.state.phase === "recording") return;
    const { getUserMedia, MediaRecorder: Recorder } = this.env;
    if (!getUserMedia || !Recorder) {
      this.set({ state: { phase: "error", message: CANNOT_RECORD } });
      return;
    }
    this.set({ state: { phase: "asking" }, level: 0, elapsed: 0 });
    const attempt = ++this.attempt;
    getUserMedia({ audio: true }).then(
      (stream) => {
        if (attempt !== this.attempt) {
          stopTracks(stream);
          return;
        }
        this.begin(stream, Recorder);
      },
      (failure: unknown) => {
        if (attempt !== this.attempt) return;
        const name = failure instanceof Error || (failure && typeof failure === "object") ? (failure as { name?: string }).name : undefined;
        this.set({ state: { phase: "error", message: microphoneErrorText(name) } });
      },
    );
  }

  private begin(stream: MediaStream, Recorder: NonNullable<VoiceEnvironment["MediaRecorder"]>): void {
    const chosen = chooseRecordingType(this.env.userAgent, (t) => {
      try {
        return Recorder.isTypeSupported(t);
      } catch {
        return false;
      }
    });
    const run: Running = {
      stream,
      recorder: null,
      chunks: [],
      type: chosen.type,
      extension: chosen.extension,
      keep: false,
      stopped: false,
      audio: null,
      frame: null,
      tick: null,
      limit: null,
    };
    this.running = run;
    try {
      const recorder = chosen.type ? new Recorder(stream, { mimeType: chosen.type }) : new Recorder(stream);
      run.recorder = recorder;
      recorder.ondataavailable = (event: BlobEvent) => {
        if (event.data && event.data.size > 0) run.chunks.push(event.data);
      };
      recorder.onstop = () => this.finish(run);
      recorder.start(SLICE_MS);
    } catch {
      // A recorder that cannot be made or started keeps nothing open.
      this.release(run);
      this.set({ state: { phase: "error", message: CANNOT_RECORD } });
      return;
    }
    const startedAt = this.env.now();
    this.set({ state: { phase: "recording", startedAt }, elapsed: 0 });
    this.meter(run);
    run.tick = this.env.setInterval(() => {
      const elapsed = this.env.now() - startedAt;
      this.set({ elapsed });
      if (elapsed >= VOICE_LIMIT_MS) this.stop();
    }, TICK_MS);
    run.limit = this.env.setTimeout(() => this.stop(), VOICE_LIMIT_MS);
  }

  private meter(run: Running): void {
    if (!this.env.AudioContext) return;
    try {
      const audio = new this.env.AudioContext();
      run.audio = audio;
      const analyser = audio.createAnalyser();
      analyser.fftSize = 512;
      audio.createMediaStreamSource(run.stream).connect(analyser);
      const bytes = new Uint8Array(analyser.fftSize);
      const read = () => {
        if (this.running !== run) return;
        analyser.getByteTimeDomainData(bytes);
        let peak = 0;
        for (const b of bytes) peak = Math.max(peak, Math.abs(b - 128) / 128);
        this.set({ level: peak });
        run.frame = this.env.requestAnimationFrame(read);
      };
      run.frame = this.env.requestAnimationFrame(read);
    } catch {
      // No meter without an audio context; the recording goes on.
    }
  }

  /** "Done": the recording is kept. A second stop (the limit and the tick together) does nothing. */
  stop(): void {
    const run = this.running;
    if (!run || run.stopped) return;
    run.keep = true;
    this.halt(run);
  }

  private halt(run: Running): void {
    run.stopped = true;
    const recorder = run.recorder;
    if (recorder && recorder.state !== "inactive") {
      try {
        recorder.requestData();
      } catch {
        // Only the last slice is lost.
      }
      recorder.stop();
    } else {
      this.finish(run);
    }
  }

  private finish(run: Running): void {
    if (this.running !== run) return;
    const started = this.snapshot.state.phase === "recording" ? this.snapshot.state.startedAt : this.env.now();
    const duration = Math.min(this.env.now() - started, VOICE_LIMIT_MS);
    this.release(run);
    if (!run.keep) {
      this.set({ state: { phase: "idle" } });
      return;
    }
    if (run.chunks.length === 0) {
      this.set({ state: { phase: "error", message: NOTHING_RECORDED } });
      return;
    }
    const type = voiceNoteType(run.recorder?.mimeType, run.type);
    this.set({ state: { phase: "idle" } });
    this.onFile(new File(run.chunks, voiceNoteName(duration, run.extension), { type }));
  }

  private release(run: Running): void {
    if (run.tick !== null) this.env.clearInterval(run.tick);
    if (run.limit !== null) this.env.clearTimeout(run.limit);
    if (run.frame !== null) this.env.cancelAnimationFrame(run.frame);
    stopTracks(run.stream);
    void run.audio?.close().catch(() => undefined);
    if (this.running === run) this.running = null;
    this.set({ level: 0 });
  }

  /** Throws the recording away, or calls off a pending request for the microphone. */
  discard(): void {
    const run = this.running;
    if (!run) {
      this.attempt++;
      this.set({ state: { phase: "idle" }, level: 0, elapsed: 0 });
      return;
    }
    run.keep = false;
    if (run.stopped) return;
    this.halt(run);
  }

  dismiss(): void {
    if (this.snapshot.state.phase === "error") this.set({ state: { phase: "idle" } });
  }
}

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}
