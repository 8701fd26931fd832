import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyPalette, setTheme } from "../theme";
import { fakeMediaQueries, REDUCED_MOTION, type FakeMedia } from "../testing/fakeMedia";
import { Dialog, DialogContent, DialogTitle } from "../primitives/dialog";
import { AvatarFrame } from "./AvatarFrame";
import { FakeRive, fakeRuntime, settle } from "./testing/fakeRive";
import { MascotView, STILL_POSE_MS } from "./MascotView";

const runtime = fakeRuntime();
let runtimeFails = false;

vi.mock("./rive", async (importOriginal) => {
  const real = await importOriginal<typeof import("./rive")>();
  return {
    ...real,
    loadRive: () => (runtimeFails ? Promise.reject(new Error("no wasm")) : Promise.resolve(runtime)),
  };
});

let media: FakeMedia;

beforeEach(() => {
  FakeRive.instances = [];
  runtimeFails = false;
  media = fakeMediaQueries();
  localStorage.clear();
  applyPalette("dark");
});

afterEach(() => {
  cleanup();
  media.restore();
  vi.useRealTimers();
});

const live = () => FakeRive.instances.filter((r) => !r.cleanedUp);
/** A scene that goes is torn down once the next frame has been drawn. */
const frameDrawn = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));

async function mount(ui: React.ReactElement) {
  const view = render(ui);
  await act(settle);
  return view;
}

describe("MascotView", () => {
  it("is an empty 6:5 box hidden from assistive technology until the runtime arrives", async () => {
    runtimeFails = true;
    const { container } = await mount(<MascotView />);
    const box = container.querySelector(".bv-mascot")!;
    expect(box.getAttribute("aria-hidden")).toBe("true");
    expect(box.childElementCount).toBe(0);
    expect(FakeRive.instances).toHaveLength(0);
  });

  it("plays the scene of the ground with the Mascot machine and writes the mood", async () => {
    const onLoad = vi.fn();
    const { rerender } = await mount(<MascotView mood="win" onLoad={onLoad} />);
    const [rive] = FakeRive.instances;
    expect(rive.params).toMatchObject({ src: "/rive/brask-mascot-dark.riv", stateMachine: "Mascot", autoplay: true });
    act(() => rive.load());
    expect(onLoad).toHaveBeenCalledWith(rive);
    expect(rive.input("mood").value).toBe(2);

    const writes = rive.input("mood").writes;
    rerender(<MascotView mood="win" onLoad={onLoad} className="x" />);
    expect(rive.input("mood").writes).toBe(writes);
    rerender(<MascotView mood="dropped" onLoad={onLoad} />);
    expect(rive.input("mood").value).toBe(29);
  });

  it("swaps to the light scene when the ground changes", async () => {
    await mount(<MascotView />);
    act(() => FakeRive.instances[0].load());
    await act(async () => setTheme("sakura"));
    await frameDrawn();
    expect(FakeRive.instances[0].cleanedUp).toBe(true);
    expect(live().map((r) => r.params.src)).toEqual(["/rive/brask-mascot.riv"]);
  });

  it("an explicit ground wins over the document's", async () => {
    await mount(<MascotView ground="light" />);
    expect(FakeRive.instances[0].params.src).toBe("/rive/brask-mascot.riv");
  });

  it("under reduced motion plays each new mood briefly, then stands still", async () => {
    media.set(REDUCED_MOTION, true);
    vi.useFakeTimers();
    const { rerender } = await mount(<MascotView mood="hello" />);
    const [rive] = FakeRive.instances;
    act(() => rive.load());
    expect(rive.playing).toBe(true);
    act(() => vi.advanceTimersByTime(STILL_POSE_MS));
    expect(rive.playing).toBe(false);

    rerender(<MascotView mood="bye" />);
    expect(rive.input("mood").value).toBe(26);
    expect(rive.playing).toBe(true);
    act(() => vi.advanceTimersByTime(STILL_POSE_MS));
    expect(rive.playing).toBe(false);
  });

  it("without reduced motion keeps playing", async () => {
    vi.useFakeTimers();
    await mount(<MascotView mood="dance" />);
    const [rive] = FakeRive.instances;
    act(() => rive.load());
    act(() => vi.advanceTimersByTime(5000));
    expect(rive.playing).toBe(true);
  });

  it("draws only while it can be seen: not under a modal dialog, not in a hidden page", async () => {
    const { rerender } = await mount(<MascotView mood="dance" />);
    const [under] = FakeRive.instances;
    act(() => under.load());
    expect(under.rendering).toBe(true);

    const withDialog = (open: boolean) => (
      <>
        <MascotView mood="dance" />
        <Dialog open={open}>
          <DialogContent aria-describedby={undefined}>
            <DialogTitle>Over it</DialogTitle>
            <MascotView mood="win" />
          </DialogContent>
        </Dialog>
      </>
    );
    rerender(withDialog(true));
    await act(settle);
    const inside = live().find((r) => r !== under)!;
    act(() => inside.load());
    expect(under.rendering).toBe(false);
    expect(inside.rendering).toBe(true);
    // The scene keeps its state: it is not paused or made anew.
    expect(under.playing).toBe(true);
    expect(under.cleanedUp).toBe(false);

    rerender(withDialog(false));
    await act(settle);
    expect(under.rendering).toBe(true);

    const hidden = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(under.rendering).toBe(false);
    hidden.mockRestore();
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(under.rendering).toBe(true);
  });

  it("a scene that goes stops drawing at once and is torn down after the next frame, or a second without one", async () => {
    vi.useFakeTimers();
    const first = await mount(<MascotView />);
    const shown = FakeRive.instances[0];
    act(() => shown.load());
    first.unmount();
    // The screen that replaces it is drawn before the runtime tears the scene down.
    expect(shown.rendering).toBe(false);
    expect(shown.cleanedUp).toBe(false);
    act(() => vi.advanceTimersToNextFrame());
    expect(shown.cleanedUp).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(shown.cleanedUp).toBe(true);

    // A page out of sight draws no frame.
    const second = await mount(<MascotView />);
    const hidden = FakeRive.instances[1];
    const noFrames = vi.spyOn(window, "requestAnimationFrame").mockReturnValue(0);
    second.unmount();
    act(() => vi.advanceTimersByTime(999));
    expect(hidden.cleanedUp).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(hidden.cleanedUp).toBe(true);
    noFrames.mockRestore();
  });

  it("a view that goes away before the runtime arrives makes no scene", async () => {
    const view = render(<MascotView />);
    view.unmount();
    await act(settle);
    expect(FakeRive.instances).toHaveLength(0);
  });
});

describe("AvatarFrame", () => {
  const frame = (c: HTMLElement) => c.querySelector(".bv-avatar-frame") as HTMLElement;

  it("shows the static frame until the animated one has loaded", async () => {
    const { container } = await mount(
      <AvatarFrame level={3}>
        <span>face</span>
      </AvatarFrame>,
    );
    const el = frame(container);
    expect(el.dataset.level).toBe("3");
    expect(el.hasAttribute("data-live")).toBe(false);
    const scene = el.querySelector(".bv-avatar-frame-scene")!;
    expect(scene.getAttribute("aria-hidden")).toBe("true");
    const [rive] = FakeRive.instances;
    expect(rive.params).toMatchObject({ src: "/rive/brask-frame-dark.riv", stateMachine: "Frame" });
    act(() => rive.load());
    expect(el.hasAttribute("data-live")).toBe(true);
    expect(rive.input("level").value).toBe(3);
  });

  it("drops data-live on a ground change until the new scene loads", async () => {
    const { container } = await mount(<AvatarFrame level={2} />);
    act(() => FakeRive.instances[0].load());
    await act(async () => setTheme("light"));
    const el = frame(container);
    expect(el.hasAttribute("data-live")).toBe(false);
    await frameDrawn();
    const [fresh] = live();
    expect(fresh.params.src).toBe("/rive/brask-frame.riv");
    act(() => fresh.load());
    expect(el.hasAttribute("data-live")).toBe(true);
  });

  it("turning reduced motion on removes the scene at once", async () => {
    const { container } = await mount(<AvatarFrame level={4} />);
    act(() => FakeRive.instances[0].load());
    act(() => media.set(REDUCED_MOTION, true));
    const el = frame(container);
    expect(el.querySelector(".bv-avatar-frame-scene")).toBeNull();
    expect(el.hasAttribute("data-live")).toBe(false);
    expect(FakeRive.instances[0].rendering).toBe(false);
    await frameDrawn();
    expect(FakeRive.instances[0].cleanedUp).toBe(true);
  });

  it.each([
    [undefined, "0"],
    [-2, "0"],
    [2.7, "2"],
    [9, "4"],
  ])("level %s is shown as %s", async (level, shown) => {
    const { container } = await mount(<AvatarFrame level={level} />);
    expect(frame(container).dataset.level).toBe(shown);
  });
});
