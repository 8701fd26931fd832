// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { backingPixels, EmojiRendererPool, sizeClassOf } from "./emojiRenderers";
import { fakeCanvasContexts, FakeRive, FakeRiveFile, fakeRuntime, manualFrames, settle } from "./testing/fakeRive";
import type { RiveRuntime } from "./rive";

describe("size classes and pixel sizes", () => {
  it.each([
    [22, "small"],
    [30, "small"],
    [36, "small"],
    [37, "large"],
    [56, "large"],
    [undefined, "small"],
    [0, "small"],
    [Number.NaN, "small"],
  ])("%s px → %s", (size, expected) => {
    expect(sizeClassOf(size)).toBe(expected);
  });

  it.each([
    [22, 1, 22],
    [22, 2.5, 55],
    [22, 5, 66],
    [32, 0, 32],
    [32, undefined, 32],
    [96, 1.5, 144],
    [0.1, 1, 1],
  ])("backing of %s css px at ratio %s is %s", (css, ratio, expected) => {
    expect(backingPixels(css, ratio)).toBe(expected);
  });
});

describe("EmojiRendererPool", () => {
  let frames: ReturnType<typeof manualFrames>;
  let canvases: ReturnType<typeof fakeCanvasContexts>;
  let runtime: RiveRuntime;
  let loads: number;
  let pool: EmojiRendererPool;
  let ratio: number;

  function makePool(load: () => Promise<RiveRuntime> = () => Promise.resolve(runtime)) {
    return new EmojiRendererPool({
      loadRuntime: () => {
        loads += 1;
        return load();
      },
      requestFrame: frames.requestFrame,
      cancelFrame: frames.cancelFrame,
      pixelRatio: () => ratio,
      document,
    });
  }

  beforeEach(() => {
    document.body.innerHTML = "";
    frames = manualFrames();
    canvases = fakeCanvasContexts();
    runtime = fakeRuntime();
    loads = 0;
    ratio = 2;
    pool = makePool();
  });

  afterEach(() => canvases.restore());

  const live = () => document.createElement("canvas");

  /** Loads every renderer made so far and lets them become ready. */
  async function loadAll() {
    await settle();
    for (const rive of FakeRive.instances) rive.load();
    frames.flush();
    frames.flush();
  }

  it("two small emoji of one name share a renderer; a large one gets its own", async () => {
    pool.register("fire", sizeClassOf(22), live(), () => {});
    pool.register("fire", sizeClassOf(30), live(), () => {});
    expect(pool.rendererCount).toBe(1);
    pool.register("fire", sizeClassOf(56), live(), () => {});
    expect(pool.rendererCount).toBe(2);
    pool.register("heart", sizeClassOf(22), live(), () => {});
    expect(pool.rendererCount).toBe(3);
    await settle();
    expect(FakeRive.instances).toHaveLength(3);
    // One runtime load and one scene file for all of them.
    expect(loads).toBe(1);
    expect(FakeRiveFile.made).toBe(1);
  });

  it("renderers sit in one hidden holder with capped backing sizes", async () => {
    ratio = 4;
    pool.register("fire", "small", live(), () => {});
    pool.register("fire", "large", live(), () => {});
    const holders = document.querySelectorAll("[data-bv-emoji-renderers]");
    expect(holders).toHaveLength(1);
    const holder = holders[0] as HTMLElement;
    expect(holder.getAttribute("aria-hidden")).toBe("true");
    expect(holder.style.position).toBe("fixed");
    expect(holder.style.width).toBe("1px");
    expect(holder.style.overflow).toBe("hidden");
    expect(holder.style.opacity).toBe("0");
    expect(holder.style.pointerEvents).toBe("none");
    expect(holder.style.zIndex).toBe("-1");
    const [small, large] = [...holder.querySelectorAll("canvas")];
    expect([small.width, small.style.width]).toEqual([96, "32px"]);
    expect([large.width, large.style.width]).toEqual([288, "96px"]);
    await settle();
    const params = FakeRive.instances[0].params;
    expect(params.stateMachine).toBe("Emoji");
    expect(params.autoplay).toBe(true);
    expect(params.shouldDisableRiveListeners).toBe(true);
    expect(params.enableRiveAssetCDN).toBe(false);
  });

  it("sets the emoji input, becomes ready two frames after load, then copies frames", async () => {
    const target = live();
    target.width = target.height = 44;
    let firstFrames = 0;
    pool.register("rocket", "small", target, () => (firstFrames += 1));
    await settle();
    const rive = FakeRive.instances[0];
    rive.load();
    expect(rive.input("emoji").value).toBe(9);

    frames.flush(); // loop tick + first of the two frames
    expect(canvases.contextOf(target).draws).toHaveLength(0);
    frames.flush(); // second frame: ready; the loop's tick ran before it
    frames.flush();
    const ctx = canvases.contextOf(target);
    expect(ctx.draws).toHaveLength(1);
    expect(ctx.draws[0].slice(1)).toEqual([0, 0, 44, 44]);
    expect(ctx.imageSmoothingQuality).toBe("high");
    frames.flush();
    expect(ctx.draws).toHaveLength(2);
    expect(firstFrames).toBe(1);
  });

  it("plays while used and pauses when the last user leaves", async () => {
    const leaveA = pool.register("clap", "small", live(), () => {});
    const leaveB = pool.register("clap", "small", live(), () => {});
    await loadAll();
    const rive = FakeRive.instances[0];
    expect(rive.playing).toBe(true);
    leaveA();
    expect(rive.playing).toBe(true);
    leaveB();
    expect(rive.playing).toBe(false);
    leaveB(); // leaving twice changes nothing
    pool.register("clap", "small", live(), () => {});
    expect(rive.playing).toBe(true);
    expect(pool.rendererCount).toBe(1);
  });

  it("pauses at load when nobody uses it any more", async () => {
    pool.register("bug", "small", live(), () => {})();
    await settle();
    const rive = FakeRive.instances[0];
    rive.load();
    expect(rive.playing).toBe(false);
  });

  it("runs the loop only while a canvas is registered", async () => {
    const leave = pool.register("idea", "small", live(), () => {});
    expect(pool.looping).toBe(true);
    leave();
    expect(pool.looping).toBe(false);
    expect(frames.pending).toBe(0);
    pool.register("idea", "small", live(), () => {});
    expect(pool.looping).toBe(true);
  });

  it("never draws into a canvas unregistered earlier in the same frame", async () => {
    const a = live();
    const b = live();
    let leaveB = () => {};
    pool.register("eyes", "small", a, () => leaveB());
    leaveB = pool.register("eyes", "small", b, () => {});
    await loadAll();
    frames.flush();
    expect(canvases.contextOf(a).draws).toHaveLength(1);
    expect(canvases.contextOf(b).draws).toHaveLength(0);
  });

  it.each([
    ["runtime", () => Promise.reject(new Error("no wasm"))],
    ["scene", () => { FakeRiveFile.failInit = true; return Promise.resolve(runtime); }],
  ])("a %s that fails leaves every emoji on its picture", async (_, load) => {
    pool = makePool(load as () => Promise<RiveRuntime>);
    const target = live();
    let drawn = false;
    pool.register("fire", "small", target, () => (drawn = true));
    await settle();
    frames.flush();
    frames.flush();
    frames.flush();
    expect(FakeRive.instances).toHaveLength(0);
    expect(drawn).toBe(false);
    expect(canvases.contextOf(target).draws).toHaveLength(0);
  });
});
