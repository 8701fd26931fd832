// A stand-in for the animation runtime: records what the code asks of it and
// lets a test decide when a scene has "loaded".
import type { RiveRuntime } from "../rive";

type Params = Record<string, unknown> & { onLoad?: () => void; onLoadError?: () => void };

export class FakeInput {
  writes = 0;
  private current = 0;
  constructor(readonly name: string) {}
  get value(): number {
    return this.current;
  }
  set value(v: number) {
    this.writes += 1;
    this.current = v;
  }
}

export class FakeRive {
  static instances: FakeRive[] = [];
  playing = true;
  plays = 0;
  pauses = 0;
  cleanedUp = false;
  rendering = true;
  inputs: FakeInput[];
  constructor(readonly params: Params) {
    this.inputs = [new FakeInput("mood"), new FakeInput("emoji"), new FakeInput("level")];
    FakeRive.instances.push(this);
  }
  stateMachineInputs(): FakeInput[] {
    return this.inputs;
  }
  input(name: string): FakeInput {
    return this.inputs.find((i) => i.name === name)!;
  }
  play() {
    this.plays += 1;
    this.playing = true;
  }
  pause() {
    this.pauses += 1;
    this.playing = false;
  }
  startRendering() {
    this.rendering = true;
  }
  stopRendering() {
    this.rendering = false;
  }
  resizeDrawingSurfaceToCanvas() {}
  cleanup() {
    this.cleanedUp = true;
  }
  /** The test's signal that the scene finished loading. */
  load() {
    this.params.onLoad?.();
  }
}

export class FakeRiveFile {
  static made = 0;
  static failInit = false;
  constructor(readonly params: Params) {
    FakeRiveFile.made += 1;
  }
  init(): Promise<void> {
    return FakeRiveFile.failInit ? Promise.reject(new Error("no scene")) : Promise.resolve();
  }
}

export function fakeRuntime(): RiveRuntime {
  FakeRive.instances = [];
  FakeRiveFile.made = 0;
  FakeRiveFile.failInit = false;
  return {
    Rive: FakeRive,
    RiveFile: FakeRiveFile,
    Layout: class {
      constructor(readonly params: unknown) {}
    },
    Fit: { Contain: "contain" },
  } as unknown as RiveRuntime;
}

/** Animation frames that run only when the test says so. */
export function manualFrames() {
  let next = 1;
  const queue = new Map<number, () => void>();
  return {
    requestFrame: (cb: () => void) => {
      const id = next++;
      queue.set(id, cb);
      return id;
    },
    cancelFrame: (id: number) => {
      queue.delete(id);
    },
    get pending() {
      return queue.size;
    },
    /** Runs the callbacks queued so far (not the ones they queue). */
    flush() {
      const batch = [...queue.entries()];
      queue.clear();
      for (const [, cb] of batch) cb();
    },
  };
}

export type FakeContext = { draws: unknown[][]; clears: number; imageSmoothingQuality?: string; imageSmoothingEnabled?: boolean };

/** Gives every canvas a recording 2D context (the test environment has none). */
export function fakeCanvasContexts(): { contextOf: (canvas: HTMLCanvasElement) => FakeContext; restore: () => void } {
  const contexts = new WeakMap<HTMLCanvasElement, FakeContext>();
  const original = HTMLCanvasElement.prototype.getContext;
  const contextOf = (canvas: HTMLCanvasElement) => {
    let ctx = contexts.get(canvas);
    if (!ctx) {
      const made: FakeContext = { draws: [], clears: 0 };
      Object.assign(made, {
        clearRect: () => (made.clears += 1),
        drawImage: (...args: unknown[]) => made.draws.push(args),
      });
      contexts.set(canvas, made);
      ctx = made;
    }
    return ctx;
  };
  HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement) {
    return contextOf(this);
  } as unknown as typeof original;
  return {
    contextOf,
    restore: () => {
      HTMLCanvasElement.prototype.getContext = original;
    },
  };
}

/** Lets pending promise callbacks run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}
