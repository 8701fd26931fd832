import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TOAST_BAND_PX, TOAST_RIGHT_PX, TOAST_TOP_PX, lastPressed, notePress, raisedBy, readLayout, toastGone, toastPlace, type Box, type Layout } from "./toastPlacement";
import { useToastPlace } from "./useToastPlace";

// The chat's window: 1280 × 800, the toasts' corner column from 920 to 1268.
const VIEW = { width: 1280, height: 800 };
const box = (left: number, top: number, right: number, bottom: number): Box => ({ left, top, right, bottom });
const header = box(388, 52, 1280, 106); // the conversation header, full width of the main view
const narrowHeader = box(388, 52, 880, 106); // the same beside an open pane
const pane = box(880, 52, 1280, 800);
const prefsHead = box(234, 62, 1058, 112); // Preferences' title row and close button
const testButton = box(930, 150, 1046, 182); // "Send a test notification", just pressed
const none: Layout = { keepClear: [], panes: [] };

describe("toastPlace", () => {
  it.each<[string, Layout, { width: number; height: number }, { top: number; right: number }]>([
    ["nothing open: the corner under the top bar", none, VIEW, { top: TOAST_TOP_PX, right: TOAST_RIGHT_PX }],
    ["a conversation: below its header's controls", { keepClear: [header], panes: [] }, VIEW, { top: 114, right: TOAST_RIGHT_PX }],
    ["a side pane: beside it, below the header", { keepClear: [narrowHeader], panes: [pane] }, VIEW, { top: 114, right: 412 }],
    ["Preferences: below its head", { keepClear: [header, prefsHead], panes: [] }, VIEW, { top: 120, right: TOAST_RIGHT_PX }],
    ["Preferences with the pressed button: below the button", { keepClear: [header, prefsHead, testButton], panes: [] }, VIEW, { top: 190, right: TOAST_RIGHT_PX }],
    ["a dialog clear of the column", { keepClear: [box(384, 50, 896, 112)], panes: [] }, VIEW, { top: TOAST_TOP_PX, right: TOAST_RIGHT_PX }],
    ["a head lower than the top", { keepClear: [box(210, 300, 1070, 360)], panes: [] }, VIEW, { top: TOAST_TOP_PX, right: TOAST_RIGHT_PX }],
    ["a fractional bottom rounds up", { keepClear: [{ ...header, bottom: 105.2 }], panes: [] }, VIEW, { top: 114, right: TOAST_RIGHT_PX }],
    // A pane so wide that nothing fits beside it: the corner, below the heads that reach into it.
    ["a narrow window with a pane", { keepClear: [box(0, 52, 300, 106)], panes: [box(300, 52, 700, 800)] }, { width: 700, height: 800 }, { top: TOAST_TOP_PX, right: TOAST_RIGHT_PX }],
  ])("%s", (_, layout, viewport, place) => {
    expect(toastPlace(layout, viewport)).toEqual(place);
  });

  it("keeps a tall stack in the window: past the last clear height it falls back to the corner below the heads", () => {
    const low = box(900, 120, 1280, 760);
    expect(toastPlace({ keepClear: [header, low], panes: [] }, VIEW)).toEqual({ top: 114, right: TOAST_RIGHT_PX });
    expect(toastPlace({ keepClear: [header], panes: [] }, VIEW, 700)).toEqual({ top: TOAST_TOP_PX, right: TOAST_RIGHT_PX });
  });

  it("the stack it picks covers nothing it keeps clear of", () => {
    const layout = { keepClear: [narrowHeader, testButton], panes: [pane] };
    const { top, right } = toastPlace(layout, VIEW);
    const stack = box(VIEW.width - right - 348, top, VIEW.width - right, top + TOAST_BAND_PX);
    for (const b of [...layout.keepClear, ...layout.panes])
      expect(stack.left < b.right && stack.right > b.left && stack.top < b.bottom && stack.bottom > b.top).toBe(false);
  });
});

const rect = (b: Box) => ({ ...b, width: b.right - b.left, height: b.bottom - b.top, x: b.left, y: b.top, toJSON: () => ({}) }) as DOMRect;

/** Lays out `el` at a fixed box, as jsdom lays out nothing. */
const place = (el: Element, b: Box) => vi.spyOn(el, "getBoundingClientRect").mockReturnValue(rect(b));

afterEach(() => {
  document.body.innerHTML = "";
});

describe("readLayout", () => {
  it("reads dialog heads, conversation headers, raisers and panes; not what lies in the toaster or is gone", () => {
    document.body.innerHTML = `
      <div data-slot="dialog-content"><div data-slot="dialog-header" id="h"></div><button class="bv-ui-dialog-x" id="x"></button></div>
      <header class="bv-conv-head" id="c"></header><div class="bv-tabs" id="tabs"></div>
      <aside class="bv-pane" id="p"></aside>
      <button id="b"></button>
      <ol data-sonner-toaster><button id="t"></button></ol>`;
    const $ = (id: string) => document.getElementById(id)!;
    place($("h"), box(234, 74, 934, 104));
    place($("x"), box(1032, 62, 1058, 88));
    place($("c"), narrowHeader);
    place($("tabs"), box(388, 106, 880, 142));
    place($("p"), pane);
    place($("b"), testButton);
    place($("t"), box(920, 60, 1268, 120));
    const gone = document.createElement("button");
    expect(readLayout(document, [$("b"), $("t"), gone])).toEqual({
      keepClear: [box(234, 74, 934, 104), box(1032, 62, 1058, 88), narrowHeader, box(388, 106, 880, 142), testButton],
      panes: [pane],
    });
  });
});

describe("the control that raised a toast", () => {
  it("is the control a press went to, while it is on the page", () => {
    document.body.innerHTML = `<button id="b"><span id="inside">Send</span></button><p id="text"></p>`;
    notePress(document.getElementById("inside"));
    expect(lastPressed()?.id).toBe("b");
    notePress(document.getElementById("text"));
    expect(lastPressed()).toBeNull();
    notePress(document.getElementById("b"));
    document.getElementById("b")!.remove();
    expect(lastPressed()).toBeNull();
  });
});

function Probe() {
  const { top, right } = useToastPlace();
  return <output>{`${top} ${right}`}</output>;
}

const frame = () => act(() => new Promise((r) => requestAnimationFrame(r)));

describe("useToastPlace", () => {
  it("moves the stack when a pane opens, below the control that raised a toast, and back when they go", async () => {
    vi.spyOn(window, "innerWidth", "get").mockReturnValue(VIEW.width);
    vi.spyOn(window, "innerHeight", "get").mockReturnValue(VIEW.height);
    const { container, unmount } = render(<Probe />);
    const shown = () => container.querySelector("output")!.textContent;
    await frame();
    expect(shown()).toBe(`${TOAST_TOP_PX} ${TOAST_RIGHT_PX}`);

    const aside = document.createElement("aside");
    aside.className = "bv-pane";
    place(aside, pane);
    await act(async () => {
      document.body.append(aside);
      await new Promise((r) => requestAnimationFrame(r));
    });
    expect(shown()).toBe(`${TOAST_TOP_PX} 412`);

    aside.remove();
    const button = document.createElement("button");
    place(button, box(930, 50, 1046, 90));
    document.body.append(button);
    await act(async () => {
      raisedBy("t1", button);
      await new Promise((r) => requestAnimationFrame(r));
    });
    expect(shown()).toBe(`98 ${TOAST_RIGHT_PX}`);

    await act(async () => {
      toastGone("t1");
      await new Promise((r) => requestAnimationFrame(r));
    });
    expect(shown()).toBe(`${TOAST_TOP_PX} ${TOAST_RIGHT_PX}`);
    // Stops watching before the page is emptied, or that would schedule a
    // render after the test's window is gone.
    unmount();
  });
});
