import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TOAST_TOP_PX, openSurfaces, toastTop, type Surface } from "./toastPlacement";
import { useToastTop } from "./useToastTop";

// The chat's window: 1280 wide, the toasts' column from 920 to 1268.
const W = 1280;
const prefs: Surface = { left: 210, right: 1070, headTop: 50, headBottom: 112 };
const pane: Surface = { left: 880, right: 1280, headTop: 52, headBottom: 106 };

describe("toastTop", () => {
  it.each([
    ["nothing open", [], W, TOAST_TOP_PX],
    ["Preferences reaching into the corner", [prefs], W, 120],
    ["a side pane under the top bar", [pane], W, 114],
    ["both: the lower head wins", [prefs, pane], W, 120],
    ["a 512 px dialog clear of the column", [{ left: 384, right: 896, headTop: 50, headBottom: 112 }], W, TOAST_TOP_PX],
    ["the same dialog in a narrow window", [{ left: 194, right: 706, headTop: 50, headBottom: 112 }], 900, 120],
    ["a head lower than the stack reaches", [{ left: 210, right: 1070, headTop: 300, headBottom: 360 }], W, TOAST_TOP_PX],
    ["a head above the stack's top", [{ left: 210, right: 1070, headTop: 0, headBottom: 40 }], W, TOAST_TOP_PX],
    ["a fractional head rounds up", [{ ...prefs, headBottom: 111.2 }], W, 120],
  ])("%s", (_, surfaces, width, top) => {
    expect(toastTop(surfaces as Surface[], width)).toBe(top);
  });
});

const box = (left: number, top: number, width: number, height: number) =>
  ({ left, top, width, height, right: left + width, bottom: top + height, x: left, y: top, toJSON: () => ({}) }) as DOMRect;

/** Lays out `el` at a fixed box, as jsdom lays out nothing. */
const place = (el: Element, rect: DOMRect) => vi.spyOn(el, "getBoundingClientRect").mockReturnValue(rect);

afterEach(() => {
  document.body.innerHTML = "";
});

describe("openSurfaces", () => {
  it("reads each dialog and pane with the lowest of its head parts", () => {
    document.body.innerHTML = `
      <div data-slot="dialog-content" id="d"><div data-slot="dialog-header" id="h"></div><button class="bv-ui-dialog-x" id="x"></button>
        <div data-slot="dialog-content" id="inner"></div></div>
      <aside class="bv-pane" id="p"><div class="bv-pane-head" id="ph"></div></aside>`;
    const $ = (id: string) => document.getElementById(id)!;
    place($("d"), box(210, 50, 860, 720));
    place($("h"), box(234, 74, 700, 30));
    place($("x"), box(1032, 62, 26, 26));
    place($("p"), box(880, 52, 400, 768));
    place($("ph"), box(880, 52, 400, 54));
    // A surface without a head of its own (the nested one) is left out.
    expect(openSurfaces(document)).toEqual([
      { left: 210, right: 1070, headTop: 62, headBottom: 104 },
      { left: 880, right: 1280, headTop: 52, headBottom: 106 },
    ]);
  });
});

function Probe() {
  return <output>{useToastTop()}</output>;
}

describe("useToastTop", () => {
  it("moves the stack below a dialog's head when one opens, and back when it closes", async () => {
    vi.spyOn(window, "innerWidth", "get").mockReturnValue(W);
    const { container, unmount } = render(<Probe />);
    const shown = () => container.querySelector("output")!.textContent;
    await act(() => new Promise((r) => requestAnimationFrame(r)));
    expect(shown()).toBe(String(TOAST_TOP_PX));

    const dialog = document.createElement("div");
    dialog.setAttribute("data-slot", "dialog-content");
    const x = document.createElement("button");
    x.className = "bv-ui-dialog-x";
    dialog.append(x);
    place(dialog, box(210, 50, 860, 720));
    place(x, box(1032, 62, 26, 26));
    await act(async () => {
      document.body.append(dialog);
      await new Promise((r) => requestAnimationFrame(r));
    });
    expect(shown()).toBe("96");

    await act(async () => {
      dialog.remove();
      await new Promise((r) => requestAnimationFrame(r));
    });
    expect(shown()).toBe(String(TOAST_TOP_PX));
    // Stops watching before the page is emptied, or that would schedule a
    // render after the test's window is gone.
    unmount();
  });
});
