import { act, fireEvent, render } from "@testing-library/react";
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

  it("keeps a tall stack in the window: with no clear height in the corner it goes just left of what fills it", () => {
    const low = box(900, 120, 1280, 760);
    expect(toastPlace({ keepClear: [header, low], panes: [] }, VIEW)).toEqual({ top: 114, right: 1280 - 900 + 8 });
    // Left of the header, whose column the stack would leave only below the window's end.
    expect(toastPlace({ keepClear: [header], panes: [] }, VIEW, 700)).toEqual({ top: TOAST_TOP_PX, right: 1280 - 388 + 8 });
  });

  it("with nowhere clear, falls back to the corner below the heads that reach into its top", () => {
    const fullHeader = box(0, 52, 1280, 106);
    expect(toastPlace({ keepClear: [fullHeader, box(0, 120, 1280, 760)], panes: [] }, VIEW)).toEqual({ top: 114, right: TOAST_RIGHT_PX });
  });

  // Preferences, 980 px wide in the 1280 × 800 window: its head, the tab column
  // (tabs from 118 to 398), and a control at the right end of every row of the
  // pane down to the window's end, with the palette tiles across the pane.
  const prefsDialog = [
    prefsHead,
    ...Array.from({ length: 7 }, (_, i) => box(160, 118 + i * 40, 370, 150 + i * 40)),
    ...Array.from({ length: 12 }, (_, i) => box(1000, 130 + i * 52, 1110, 160 + i * 52)),
    box(400, 420, 1110, 500),
  ];
  const hoveredBar = box(984, 112, 1258, 146); // the top message's action bar, under the tabs

  it.each<[string, Layout]>([
    ["Preferences with controls down its right side", { keepClear: prefsDialog, panes: [] }],
    ["the top message's action bar under the pointer", { keepClear: [header, hoveredBar], panes: [] }],
    ["the action bar beside an open pane", { keepClear: [narrowHeader, box(604, 112, 878, 146)], panes: [pane] }],
  ])("%s: the stack covers none of it", (_, layout) => {
    const { top, right } = toastPlace(layout, VIEW);
    const stack = box(VIEW.width - right - 348, top, VIEW.width - right, top + TOAST_BAND_PX);
    expect(stack.left).toBeGreaterThanOrEqual(0);
    expect(stack.bottom).toBeLessThanOrEqual(VIEW.height);
    const covered = [...layout.keepClear, ...layout.panes].filter((b) => stack.left < b.right && stack.right > b.left && stack.top < b.bottom && stack.bottom > b.top);
    expect(covered).toEqual([]);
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
  it("reads dialog heads and controls, conversation headers, shown action bars, raisers and panes; not what lies in the toaster, is hidden or is gone", () => {
    document.body.innerHTML = `
      <div data-slot="dialog-content" role="dialog"><div data-slot="dialog-header" id="h"></div>
        <div role="radiogroup"><button role="radio" id="tile"></button></div><select id="sound"></select>
        <button class="bv-ui-dialog-x" id="x"></button></div>
      <header class="bv-conv-head" id="c"></header><div class="bv-tabs" id="tabs"></div>
      <div class="bv-msg"><div class="bv-msg-actions" id="bar"></div></div>
      <div class="bv-msg"><div class="bv-msg-actions" id="hidden-bar"></div></div>
      <aside class="bv-pane" id="p"></aside>
      <button id="b"></button>
      <ol data-sonner-toaster><button id="t"></button></ol>`;
    const $ = (id: string) => document.getElementById(id)!;
    place($("h"), box(234, 74, 934, 104));
    place($("tile"), box(700, 300, 860, 380));
    place($("sound"), box(900, 420, 1100, 452));
    place($("x"), box(1032, 62, 1058, 88));
    place($("c"), narrowHeader);
    place($("tabs"), box(388, 106, 880, 142));
    place($("bar"), box(604, 112, 878, 146));
    place($("hidden-bar"), box(0, 0, 0, 0));
    place($("p"), pane);
    place($("b"), testButton);
    place($("t"), box(920, 60, 1268, 120));
    const gone = document.createElement("button");
    expect(readLayout(document, [$("b"), $("t"), gone])).toEqual({
      keepClear: [
        box(234, 74, 934, 104),
        box(700, 300, 860, 380),
        box(900, 420, 1100, 452),
        box(1032, 62, 1058, 88),
        narrowHeader,
        box(388, 106, 880, 142),
        box(604, 112, 878, 146),
        testButton,
      ],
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

  it("moves off the action bar of the row the pointer reaches, and keeps clear of it while the pointer rests on the toasts", async () => {
    vi.spyOn(window, "innerWidth", "get").mockReturnValue(VIEW.width);
    vi.spyOn(window, "innerHeight", "get").mockReturnValue(VIEW.height);
    document.body.innerHTML = `<div class="bv-msg" id="row"><div class="bv-msg-actions" id="bar"></div></div><p id="elsewhere"></p>
      <ol data-sonner-toaster><li id="toast"></li></ol>`;
    const $ = (id: string) => document.getElementById(id)!;
    // The bar shows only while its row is hovered: no box until then.
    const bar = place($("bar"), box(0, 0, 0, 0));
    const { container, unmount } = render(<Probe />);
    const shown = () => container.querySelector("output")!.textContent;
    const over = (id: string) =>
      act(async () => {
        fireEvent.pointerOver($(id));
        await new Promise((r) => requestAnimationFrame(r));
      });
    await frame();
    expect(shown()).toBe(`${TOAST_TOP_PX} ${TOAST_RIGHT_PX}`);

    bar.mockReturnValue(rect(box(984, 56, 1258, 90)));
    await over("row");
    expect(shown()).toBe(`98 ${TOAST_RIGHT_PX}`);

    // The stack now lies under the pointer, which left the row (its bar
    // hides): it stays, even when the page changes meanwhile.
    bar.mockReturnValue(rect(box(0, 0, 0, 0)));
    await over("toast");
    expect(shown()).toBe(`98 ${TOAST_RIGHT_PX}`);
    await act(async () => {
      document.body.append(document.createElement("span"));
      await new Promise((r) => requestAnimationFrame(r));
    });
    expect(shown()).toBe(`98 ${TOAST_RIGHT_PX}`);
    // A dialog that opens meanwhile still sends the stack off its head.
    const head = document.createElement("div");
    head.setAttribute("data-slot", "dialog-header");
    place(head, box(900, 90, 1270, 140));
    await act(async () => {
      document.body.append(head);
      await new Promise((r) => requestAnimationFrame(r));
    });
    expect(shown()).toBe(`148 ${TOAST_RIGHT_PX}`);
    head.remove();
    await over("elsewhere");
    expect(shown()).toBe(`${TOAST_TOP_PX} ${TOAST_RIGHT_PX}`);
    unmount();
  });
});
