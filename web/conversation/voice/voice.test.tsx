import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useVoiceRecorder } from "./useVoiceRecorder";
import { VoiceNoteBar } from "./VoiceNoteBar";
import { VoiceRecorder, type VoiceEnvironment } from "./voiceRecording";

afterEach(cleanup);

const WEBKITGTK = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";

/** A web view of our own: a clock, timers, a microphone and a recorder that obey the test. */
function fakeWebView(opts: { refuse?: string; failRecorder?: boolean; supported?: string[] } = {}) {
  let clock = 0;
  const timers: Array<{ at: number; every?: number; f: () => void; id: number }> = [];
  let nextId = 1;
  const track = { stop: vi.fn() };
  const stream = { getTracks: () => [track] } as unknown as MediaStream;
  let mic!: { resolve: (s: MediaStream) => void; reject: (e: unknown) => void };
  const recorders: FakeRecorder[] = [];
  class FakeRecorder {
    static isTypeSupported = (t: string) => (opts.supported ?? ["audio/mp4"]).includes(t);
    state: "inactive" | "recording" = "inactive";
    ondataavailable: ((e: { data: Blob }) => void) | null = null;
    onstop: (() => void) | null = null;
    mimeType: string;
    constructor(_s: MediaStream, o?: { mimeType?: string }) {
      if (opts.failRecorder) throw new DOMException("no GStreamer", "NotSupportedError");
      this.mimeType = o?.mimeType ?? "";
      recorders.push(this);
    }
    start() {
      this.state = "recording";
    }
    requestData() {
      this.ondataavailable?.({ data: new Blob(["aac"]) });
    }
    stop() {
      this.state = "inactive";
      queueMicrotask(() => this.onstop?.());
    }
  }
  const env: VoiceEnvironment = {
    getUserMedia: () => new Promise((resolve, reject) => (mic = { resolve, reject })),
    MediaRecorder: FakeRecorder as unknown as VoiceEnvironment["MediaRecorder"],
    userAgent: WEBKITGTK,
    now: () => clock,
    setInterval: (f, ms) => (timers.push({ at: clock + ms, every: ms, f, id: nextId }), nextId++),
    setTimeout: (f, ms) => (timers.push({ at: clock + ms, f, id: nextId }), nextId++),
    clearInterval: (id) => timers.splice(0, timers.length, ...timers.filter((t) => t.id !== id)),
    clearTimeout: (id) => timers.splice(0, timers.length, ...timers.filter((t) => t.id !== id)),
    requestAnimationFrame: () => 0,
    cancelAnimationFrame: () => {},
  };
  const advance = async (ms: number) => {
    const end = clock + ms;
    for (;;) {
      const due = timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      clock = due.at;
      if (due.every) due.at += due.every;
      else timers.splice(timers.indexOf(due), 1);
      due.f();
    }
    clock = end;
    await act(async () => {});
  };
  const grant = async () => act(async () => (opts.refuse ? mic.reject(new DOMException("x", opts.refuse)) : mic.resolve(stream)));
  return { env, track, recorders, advance, grant, timers };
}

describe("VoiceRecorder", () => {
  it("records in 250 ms slices and names the file by its length, in the type WebKitGTK records", async () => {
    const web = fakeWebView({ supported: ["audio/mp4", "audio/webm"] });
    const files: File[] = [];
    const r = new VoiceRecorder(web.env, (f) => files.push(f));
    r.start();
    expect(r.get().state.phase).toBe("asking");
    await web.grant();
    expect(r.get().state.phase).toBe("recording");
    expect(web.recorders[0].mimeType).toBe("audio/mp4");
    await web.advance(7_400);
    expect(r.get().elapsed).toBe(7_250);
    r.stop();
    r.stop();
    await act(async () => {});
    expect(files.map((f) => [f.name, f.type])).toEqual([["Voice note 0m07s.m4a", "audio/mp4"]]);
    expect(web.track.stop).toHaveBeenCalled();
    expect(web.timers).toEqual([]);
    expect(r.get()).toMatchObject({ state: { phase: "idle" }, level: 0 });
  });

  it("keeps a recording that reaches three minutes, once, though the limit and the tick both stop it", async () => {
    const web = fakeWebView();
    const files: File[] = [];
    const r = new VoiceRecorder(web.env, (f) => files.push(f));
    r.start();
    await web.grant();
    await web.advance(180_000);
    expect(files.map((f) => f.name)).toEqual(["Voice note 3m00s.m4a"]);
    expect(web.track.stop).toHaveBeenCalled();
  });

  it("lets go of the microphone and says so when the recorder cannot start", async () => {
    const web = fakeWebView({ failRecorder: true });
    const r = new VoiceRecorder(web.env, () => {});
    r.start();
    await web.grant();
    expect(r.get().state).toEqual({ phase: "error", message: "This computer can't record here." });
    expect(web.track.stop).toHaveBeenCalled();
    expect(web.timers).toEqual([]);
  });

  it.each([
    ["NotAllowedError", "Velmo isn't allowed to use the microphone. Turn it on in System Settings → Privacy & Security → Microphone."],
    ["OverconstrainedError", "No microphone found."],
    ["NotReadableError", "The microphone couldn't start. Another app may be using it."],
    ["TypeError", "The microphone couldn't start."],
  ])("a refusal named %s reads %j", async (name, text) => {
    const web = fakeWebView({ refuse: name });
    const r = new VoiceRecorder(web.env, () => {});
    r.start();
    await web.grant();
    expect(r.get().state).toEqual({ phase: "error", message: text });
    r.dismiss();
    expect(r.get().state.phase).toBe("idle");
  });

  it("without capture in the web view it cannot record; a discard while asking drops the late microphone", async () => {
    const none = new VoiceRecorder({ ...fakeWebView().env, getUserMedia: undefined }, () => {});
    none.start();
    expect(none.get().state).toEqual({ phase: "error", message: "This computer can't record here." });
    const web = fakeWebView();
    const files: File[] = [];
    const r = new VoiceRecorder(web.env, (f) => files.push(f));
    r.start();
    r.discard();
    await web.grant();
    expect(web.track.stop).toHaveBeenCalled();
    expect(web.recorders).toEqual([]);
    expect(r.get().state.phase).toBe("idle");
    r.start();
    await web.grant();
    r.discard();
    await act(async () => {});
    expect(files).toEqual([]);
  });
});

describe("VoiceNoteBar", () => {
  function Bar({ env }: { env: VoiceEnvironment }) {
    const voice = useVoiceRecorder(() => {}, env);
    return (
      <>
        <button onClick={voice.start}>start</button>
        <VoiceNoteBar voice={voice} />
      </>
    );
  }

  it("reads the time as it goes, counts down the last 15 s, and shows errors with OK", async () => {
    const web = fakeWebView();
    render(<Bar env={web.env} />);
    expect(document.querySelector(".bv-voice")).toBeNull();
    fireEvent.click(screen.getByText("start"));
    expect(screen.getByRole("status", { name: "Recording a voice note" })).toHaveTextContent("Allow the microphone…");
    expect(screen.getByRole("button", { name: "Stop recording" })).toBeDisabled();
    await web.grant();
    await web.advance(7_000);
    expect(document.querySelector(".bv-voice-time")?.textContent).toBe("0:07 / 3:00");
    expect(document.querySelectorAll(".bv-voice-level > *")).toHaveLength(24);
    await web.advance(158_000);
    expect(document.querySelector(".bv-voice-time")?.textContent).toBe("15s left");
    expect(document.querySelector(".bv-voice-time")).toHaveAttribute("data-ending");
    fireEvent.click(screen.getByRole("button", { name: "Discard the voice note" }));
    await act(async () => {});
    expect(document.querySelector(".bv-voice")).toBeNull();

    cleanup();
    const refused = fakeWebView({ refuse: "NotFoundError" });
    render(<Bar env={refused.env} />);
    fireEvent.click(screen.getByText("start"));
    await refused.grant();
    expect(screen.getByRole("alert")).toHaveTextContent("No microphone found.");
    fireEvent.click(screen.getByRole("button", { name: "OK" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
