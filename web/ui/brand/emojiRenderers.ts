// Many custom emoji, one scene, one loop. Each (name, size class) gets one
// hidden renderer that plays only while some visible emoji uses it; one
// animation loop copies each renderer's frame into every live canvas that
// shows it. That keeps a busy conversation down to a handful of scenes.
import type { Rive, RiveFile } from "@rive-app/canvas-lite";
import { emojiIndex } from "./emoji";
import { EMOJI_SCENE, loadRive, type RiveRuntime } from "./rive";
import { writeNumberInput } from "./scene";

export type SizeClass = "small" | "large";

/** Emoji shown at this many CSS pixels or less share the small renderer. */
export const SMALL_MAX = 36;
/** The size assumed for an element whose size is unknown. */
export const UNKNOWN_SIZE = 22;
export const RENDERER_CSS_SIZE: Record<SizeClass, number> = { small: 32, large: 96 };
const MAX_PIXEL_RATIO = 3;

export function sizeClassOf(size: number | null | undefined): SizeClass {
  const known = typeof size === "number" && Number.isFinite(size) && size > 0 ? size : UNKNOWN_SIZE;
  return known <= SMALL_MAX ? "small" : "large";
}

export function cappedPixelRatio(ratio: number | null | undefined): number {
  return Math.min(MAX_PIXEL_RATIO, ratio || 1);
}

/** Backing pixels for a canvas shown `cssSize` pixels across. */
export function backingPixels(cssSize: number, ratio: number | null | undefined): number {
  return Math.max(1, Math.round(cssSize * cappedPixelRatio(ratio)));
}

export type RendererDeps = {
  loadRuntime: () => Promise<RiveRuntime>;
  requestFrame: (callback: () => void) => number;
  cancelFrame: (handle: number) => void;
  pixelRatio: () => number;
  document: Document;
};

type Renderer = {
  canvas: HTMLCanvasElement;
  rive: Rive | null;
  ready: boolean;
  users: number;
};

type LiveCanvas = { renderer: Renderer; onFirstFrame: () => void; drawn: boolean };

export class EmojiRendererPool {
  private scene: Promise<{ runtime: RiveRuntime; file: RiveFile }> | null = null;
  private readonly renderers = new Map<string, Renderer>();
  private readonly live = new Map<HTMLCanvasElement, LiveCanvas>();
  private frame: number | null = null;
  private holder: HTMLElement | null = null;

  constructor(private readonly deps: RendererDeps) {}

  /** Renderers made so far (they live for the page's lifetime). */
  get rendererCount(): number {
    return this.renderers.size;
  }

  get liveCount(): number {
    return this.live.size;
  }

  get looping(): boolean {
    return this.frame !== null;
  }

  /**
   * Shows the renderer of (name, size class) in `canvas` from the next frame
   * on; `onFirstFrame` runs after the first copy. Returns the unregister call.
   */
  register(name: string, sizeClass: SizeClass, canvas: HTMLCanvasElement, onFirstFrame: () => void): () => void {
    const renderer = this.rendererFor(name, sizeClass);
    const entry: LiveCanvas = { renderer, onFirstFrame, drawn: false };
    this.live.set(canvas, entry);
    renderer.users += 1;
    if (renderer.users === 1) this.control(renderer, "play");
    this.startLoop();
    let done = false;
    return () => {
      if (done) return;
      done = true;
      if (this.live.get(canvas) === entry) this.live.delete(canvas);
      renderer.users -= 1;
      if (renderer.users === 0) this.control(renderer, "pause");
      if (this.live.size === 0) this.stopLoop();
    };
  }

  private control(renderer: Renderer, action: "play" | "pause"): void {
    try {
      if (action === "play") renderer.rive?.play();
      else renderer.rive?.pause();
    } catch {
      // A broken renderer just stays still.
    }
  }

  private holderElement(): HTMLElement {
    if (this.holder && this.holder.isConnected) return this.holder;
    const doc = this.deps.document;
    const holder = doc.createElement("div");
    holder.setAttribute("aria-hidden", "true");
    holder.setAttribute("data-bv-emoji-renderers", "");
    Object.assign(holder.style, {
      position: "fixed",
      top: "0",
      left: "0",
      width: "1px",
      height: "1px",
      overflow: "hidden",
      opacity: "0",
      pointerEvents: "none",
      zIndex: "-1",
    });
    doc.body.appendChild(holder);
    this.holder = holder;
    return holder;
  }

  private loadScene(): Promise<{ runtime: RiveRuntime; file: RiveFile }> {
    if (!this.scene) {
      this.scene = this.deps.loadRuntime().then(async (runtime) => {
        const file = new runtime.RiveFile({ src: EMOJI_SCENE, enableRiveAssetCDN: false });
        await file.init();
        return { runtime, file };
      });
      // Nobody waits on a failure: emoji simply keep their pictures.
      this.scene.catch(() => {});
    }
    return this.scene;
  }

  private rendererFor(name: string, sizeClass: SizeClass): Renderer {
    const key = sizeClass + ":" + name;
    const existing = this.renderers.get(key);
    if (existing) return existing;

    const cssSize = RENDERER_CSS_SIZE[sizeClass];
    const canvas = this.deps.document.createElement("canvas");
    canvas.width = canvas.height = backingPixels(cssSize, this.deps.pixelRatio());
    canvas.style.width = canvas.style.height = cssSize + "px";
    this.holderElement().appendChild(canvas);
    const renderer: Renderer = { canvas, rive: null, ready: false, users: 0 };
    this.renderers.set(key, renderer);

    this.loadScene().then(
      ({ runtime, file }) => {
        let rive: Rive | null = null;
        const onLoaded = () => {
          if (!rive) return;
          renderer.rive = rive;
          writeNumberInput(rive, "Emoji", "emoji", emojiIndex(name));
          // Two frames give the scene time to reach the emoji's pose before it is copied.
          this.deps.requestFrame(() => this.deps.requestFrame(() => (renderer.ready = true)));
          if (renderer.users === 0) this.control(renderer, "pause");
        };
        try {
          rive = new runtime.Rive({
            canvas,
            riveFile: file,
            stateMachine: "Emoji",
            autoplay: true,
            shouldDisableRiveListeners: true,
            enableRiveAssetCDN: false,
            layout: new runtime.Layout({ fit: runtime.Fit.Contain }),
            // The instance may report its load before the constructor returns.
            onLoad: () => (rive ? onLoaded() : queueMicrotask(onLoaded)),
          });
        } catch {
          return;
        }
        renderer.rive = rive;
      },
      () => {},
    );
    return renderer;
  }

  private startLoop(): void {
    if (this.frame === null) this.frame = this.deps.requestFrame(this.tick);
  }

  private stopLoop(): void {
    if (this.frame === null) return;
    this.deps.cancelFrame(this.frame);
    this.frame = null;
  }

  private readonly tick = (): void => {
    this.frame = null;
    for (const [canvas, entry] of [...this.live]) {
      // A canvas unregistered earlier in this frame is not drawn.
      if (this.live.get(canvas) !== entry || !entry.renderer.ready) continue;
      const ctx = canvas.getContext("2d");
      if (!ctx) continue;
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      ctx.imageSmoothingEnabled = true;
      ctx.imageSmoothingQuality = "high";
      try {
        ctx.drawImage(entry.renderer.canvas, 0, 0, canvas.width, canvas.height);
      } catch {
        continue;
      }
      if (!entry.drawn) {
        entry.drawn = true;
        entry.onFirstFrame();
      }
    }
    if (this.live.size > 0) this.startLoop();
  };
}

let pagePool: EmojiRendererPool | null = null;

/** The page's one pool, made on first use. */
export function emojiRenderers(): EmojiRendererPool {
  if (!pagePool) {
    pagePool = new EmojiRendererPool({
      loadRuntime: loadRive,
      requestFrame: (cb) => requestAnimationFrame(cb),
      cancelFrame: (handle) => cancelAnimationFrame(handle),
      pixelRatio: () => window.devicePixelRatio,
      document,
    });
  }
  return pagePool;
}
