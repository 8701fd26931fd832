import { act, fireEvent, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  TOAST_BAND_PX,
  TOAST_NARROWEST_PX,
  TOAST_RIGHT_PX,
  TOAST_TOP_PX,
  TOAST_WIDTH_PX,
  lastPressed,
  notePress,
  raisedBy,
  readLayout,
  toastGone,
  toastPlace,
  type Box,
  type Layout,
  type ToastPlace,
} from "./toastPlacement";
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
const W = TOAST_WIDTH_PX;
/** The stack's box for a place, `band` pixels tall. */
const stackAt = (p: ToastPlace, view = VIEW, band = TOAST_BAND_PX) => box(view.width - p.right - p.width, p.top, view.width - p.right, p.top + band);
const overlaps = (a: Box, b: Box) => a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;

describe("toastPlace", () => {
  it.each<[string, Layout, { width: number; height: number }, ToastPlace]>([
    ["nothing open: the corner under the top bar", none, VIEW, { top: TOAST_TOP_PX, right: TOAST_RIGHT_PX, width: W }],
    ["a conversation: below its header's controls", { keepClear: [header], panes: [] }, VIEW, { top: 114, right: TOAST_RIGHT_PX, width: W }],
    ["a side pane: beside it, below the header", { keepClear: [narrowHeader], panes: [pane] }, VIEW, { top: 114, right: 412, width: W }],
    ["Preferences: below its head", { keepClear: [header, prefsHead], panes: [] }, VIEW, { top: 120, right: TOAST_RIGHT_PX, width: W }],
    ["Preferences with the pressed button: below the button", { keepClear: [header, prefsHead, testButton], panes: [] }, VIEW, { top: 190, right: TOAST_RIGHT_PX, width: W }],
    ["a dialog clear of the column", { keepClear: [box(384, 50, 896, 112)], panes: [] }, VIEW, { top: TOAST_TOP_PX, right: TOAST_RIGHT_PX, width: W }],
    ["a head lower than the top", { keepClear: [box(210, 300, 1070, 360)], panes: [] }, VIEW, { top: TOAST_TOP_PX, right: TOAST_RIGHT_PX, width: W }],
    ["a fractional bottom rounds up", { keepClear: [{ ...header, bottom: 105.2 }], panes: [] }, VIEW, { top: 114, right: TOAST_RIGHT_PX, width: W }],
    // A pane so wide that a whole toast fits nowhere beside it: a narrower one does.
    [
      "a narrow window with a pane",
      { keepClear: [box(0, 52, 300, 106)], panes: [box(300, 52, 700, 800)] },
      { width: 700, height: 800 },
      { top: 114, right: 412, width: TOAST_NARROWEST_PX },
    ],
  ])("%s", (_, layout, viewport, place) => {
    expect(toastPlace(layout, viewport)).toEqual(place);
  });

  it("keeps a tall stack in the window: with no clear height in the corner it goes just left of what fills it", () => {
    const low = box(900, 120, 1280, 760);
    expect(toastPlace({ keepClear: [header, low], panes: [] }, VIEW)).toEqual({ top: 114, right: 1280 - 900 + 8, width: W });
    // Left of the header, whose column the stack would leave only below the window's end.
    expect(toastPlace({ keepClear: [header], panes: [] }, VIEW, 700)).toEqual({ top: TOAST_TOP_PX, right: 1280 - 388 + 8, width: W });
  });

  it("with nowhere clear for the usual band, takes the toasts' own height, then narrower toasts, then waits", () => {
    const fullHeader = box(0, 52, 1280, 106);
    // Room for 80 px below the header: enough for the one toast shown, not for a stack.
    const room = { keepClear: [fullHeader, box(0, 202, 1280, 760)], panes: [] };
    expect(toastPlace(room, VIEW, TOAST_BAND_PX, 80)).toEqual({ top: 114, right: TOAST_RIGHT_PX, width: W });
    // Controls all across the window but for a gap 300 px wide at its right end.
    const gap = { keepClear: [fullHeader, box(0, 120, 968, 760)], panes: [] };
    expect(toastPlace(gap, VIEW, 80, 80)).toEqual({ top: 114, right: TOAST_RIGHT_PX, width: 300 });
    // No room beside a pane, but some in it, below its controls.
    const paneHead = box(880, 52, 1280, 106);
    const full = { keepClear: [box(0, 52, 880, 760), paneHead, box(900, 120, 1260, 180)], panes: [pane] };
    expect(toastPlace(full, VIEW)).toEqual({ top: 188, right: TOAST_RIGHT_PX, width: W });
    // Nowhere: no place; the stack waits rather than covering anything.
    expect(toastPlace({ keepClear: [fullHeader, box(0, 120, 1280, 760)], panes: [] }, VIEW)).toBeNull();
    expect(toastPlace({ keepClear: [box(0, 0, 1280, 800)], panes: [] }, VIEW, 80, 60)).toBeNull();
  });

  // Preferences at 900 × 600, 860 px wide: its head, the tab column, and the
  // palette tiles in three columns across the pane, down past its end.
  const SMALL = { width: 900, height: 600 };
  const smallPrefs = [
    box(20, 44, 880, 96),
    ...Array.from({ length: 7 }, (_, i) => box(40, 100 + i * 40, 250, 132 + i * 40)),
    ...Array.from({ length: 9 }, (_, i) => box(290 + (i % 3) * 196, 150 + Math.floor(i / 3) * 150, 476 + (i % 3) * 196, 290 + Math.floor(i / 3) * 150)),
  ];

  it("over Preferences in the smallest window, covers no palette tile: it finds a gap or waits", () => {
    const placed = toastPlace({ keepClear: smallPrefs, panes: [] }, SMALL);
    if (placed) for (const b of smallPrefs) expect(overlaps(stackAt(placed, SMALL), b)).toBe(false);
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
    const stack = stackAt(toastPlace(layout, VIEW)!);
    expect(stack.left).toBeGreaterThanOrEqual(0);
    expect(stack.bottom).toBeLessThanOrEqual(VIEW.height);
    const covered = [...layout.keepClear, ...layout.panes].filter((b) => stack.left < b.right && stack.right > b.left && stack.top < b.bottom && stack.bottom > b.top);
    expect(covered).toEqual([]);
  });

  it("the stack it picks covers nothing it keeps clear of", () => {
    const layout = { keepClear: [narrowHeader, testButton], panes: [pane] };
    const stack = stackAt(toastPlace(layout, VIEW)!);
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
  const $ = (id: string) => document.getElementById(id)!;
  const page = `
      <header class="bv-conv-head" id="c"><button id="star"></button></header><div class="bv-tabs" id="tabs"></div>
      <nav class="bv-sidebar" id="side"><button id="row"></button><a href="#x" id="link"></a></nav>
      <div class="bv-msg"><div class="bv-msg-actions" id="bar"></div></div>
      <div class="bv-msg"><div class="bv-msg-actions" id="hidden-bar"></div></div>
      <div id="scroller" style="overflow-y: auto"><button id="clipped"></button><button id="scrolled-away"></button></div>
      <aside class="bv-pane" id="p"></aside>
      <button id="b"></button>
      <ol data-sonner-toaster><button id="t"></button></ol>`;
  const dialog = `
      <div data-slot="dialog-content" role="dialog"><div data-slot="dialog-header" id="h"></div>
        <div role="radiogroup"><button role="radio" id="tile"></button></div><select id="sound"></select>
        <button class="bv-ui-dialog-x" id="x"></button></div>`;
  const menu = `<div role="menu" id="menu"><div role="menuitem" id="item"></div></div>`;
  const lay = () => {
    const at: Record<string, Box> = {
      c: narrowHeader,
      star: box(840, 60, 870, 90),
      tabs: box(388, 106, 880, 142),
      side: box(68, 52, 388, 800),
      row: box(80, 120, 380, 150),
      link: box(80, 160, 200, 180),
      bar: box(604, 112, 878, 146),
      "hidden-bar": box(0, 0, 0, 0),
      scroller: box(400, 300, 600, 400),
      clipped: box(400, 380, 600, 420),
      "scrolled-away": box(400, 420, 600, 460),
      p: pane,
      b: testButton,
      t: box(920, 60, 1268, 120),
      h: box(234, 74, 934, 104),
      tile: box(700, 300, 860, 380),
      sound: box(900, 420, 1100, 452),
      x: box(1032, 62, 1058, 88),
      menu: box(990, 150, 1278, 560),
      item: box(994, 154, 1274, 184),
    };
    for (const [id, b] of Object.entries(at)) if (document.getElementById(id)) place($(id), b);
  };

  it.each<[string, string, Box[], Box[]]>([
    [
      "no dialog: the header and tabs, every control shown of the page (what a list scrolled away cut off), the shown bar, raisers, panes",
      page,
      [narrowHeader, box(388, 106, 880, 142), box(840, 60, 870, 90), box(80, 120, 380, 150), box(80, 160, 200, 180), box(604, 112, 878, 146), box(400, 380, 600, 400), testButton],
      [pane],
    ],
    [
      "an open menu: it whole, and its items",
      page + menu,
      [narrowHeader, box(388, 106, 880, 142), box(840, 60, 870, 90), box(80, 120, 380, 150), box(80, 160, 200, 180), box(604, 112, 878, 146), box(400, 380, 600, 400), testButton, box(994, 154, 1274, 184), box(990, 150, 1278, 560)],
      [pane],
    ],
    [
      "a dialog open: its head and controls, and the raisers; what lies under its cover takes no press",
      page + dialog,
      [box(234, 74, 934, 104), box(700, 300, 860, 380), box(900, 420, 1100, 452), box(1032, 62, 1058, 88), testButton],
      [],
    ],
  ])("%s; never what lies in the toaster, is hidden or is gone", (_, html, keepClear, panes) => {
    document.body.innerHTML = html;
    lay();
    const gone = document.createElement("button");
    const layout = readLayout(document, [$("b"), $("t"), gone]);
    const order = (bs: readonly Box[]) => [...bs].sort((a, b) => a.left - b.left || a.top - b.top || a.right - b.right);
    expect(order(layout.keepClear)).toEqual(order(keepClear));
    expect(layout.panes).toEqual(panes);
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
  const place = useToastPlace();
  return <output>{place ? `${place.top} ${place.right} ${place.width}` : "waiting"}</output>;
}

/** A toast on the page: only then is the stack placed. */
const TOAST = `<ol data-sonner-toaster><li data-sonner-toast id="toast"></li></ol>`;
/** Lets the page's microtasks and its next frame run. */
const frame = () => act(() => new Promise((r) => requestAnimationFrame(r)));

describe("useToastPlace", () => {
  const corner = `${TOAST_TOP_PX} ${TOAST_RIGHT_PX} ${W}`;

  /** The probe in the 1280 × 800 window over the page `html`, once it has placed the stack. */
  async function probeOver(html: string) {
    vi.spyOn(window, "innerWidth", "get").mockReturnValue(VIEW.width);
    vi.spyOn(window, "innerHeight", "get").mockReturnValue(VIEW.height);
    document.body.innerHTML = html;
    const { container, unmount } = render(<Probe />);
    await frame();
    return { shown: () => container.querySelector("output")!.textContent, unmount };
  }

  it("moves the stack when a pane opens, below the control that raised a toast, and back when they go", async () => {
    const { shown, unmount } = await probeOver(TOAST);
    expect(shown()).toBe(corner);

    const aside = document.createElement("aside");
    aside.className = "bv-pane";
    place(aside, pane);
    await act(async () => {
      document.body.append(aside);
      await Promise.resolve();
    });
    // Before the next frame: the pane and the stack beside it show together.
    expect(shown()).toBe(`${TOAST_TOP_PX} 412 ${W}`);

    aside.remove();
    const button = document.createElement("button");
    place(button, box(930, 50, 1046, 90));
    document.body.append(button);
    await act(async () => {
      raisedBy("t1", button);
      await Promise.resolve();
    });
    expect(shown()).toBe(`98 ${TOAST_RIGHT_PX} ${W}`);

    await act(async () => {
      toastGone("t1");
      button.remove();
      await Promise.resolve();
    });
    expect(shown()).toBe(corner);
    // Stops watching before the page is emptied, or that would schedule a
    // render after the test's window is gone.
    unmount();
  });

  it("keeps clear of an open menu from the moment it opens, and waits hidden while no place is clear", async () => {
    const { shown, unmount } = await probeOver(TOAST);
    // A message's menu, open below its bar at the top right of the list.
    document.body.insertAdjacentHTML("beforeend", `<div role="menu" id="menu"><div role="menuitem" id="unread">Mark unread</div></div>`);
    place(document.getElementById("menu")!, box(970, 70, 1258, 460));
    place(document.getElementById("unread")!, box(974, 120, 1254, 150));
    await act(async () => {
      // The menu's items show as its state turns open.
      document.getElementById("menu")!.setAttribute("data-state", "open");
      await Promise.resolve();
    });
    expect(shown()).toBe(`468 ${TOAST_RIGHT_PX} ${W}`);

    // A control over the whole window: nothing is clear.
    const everywhere = document.createElement("button");
    place(everywhere, box(0, 0, 1280, 800));
    await act(async () => {
      document.body.append(everywhere);
      await Promise.resolve();
    });
    expect(shown()).toBe("waiting");
    everywhere.remove();
    document.getElementById("menu")!.remove();
    await frame();
    expect(shown()).toBe(corner);
    unmount();
  });

  it("moves off the action bar of the row the pointer reaches, and keeps clear of it while the pointer rests on the toasts", async () => {
    const { shown, unmount } = await probeOver(`<div class="bv-msg" id="row"><div class="bv-msg-actions" id="bar"></div></div><p id="elsewhere"></p>${TOAST}`);
    const $ = (id: string) => document.getElementById(id)!;
    // The bar shows only while its row is hovered: no box until then.
    const bar = place($("bar"), box(0, 0, 0, 0));
    const over = (id: string) =>
      act(async () => {
        fireEvent.pointerOver($(id));
        await Promise.resolve();
      });
    expect(shown()).toBe(corner);

    bar.mockReturnValue(rect(box(984, 56, 1258, 90)));
    await over("row");
    expect(shown()).toBe(`98 ${TOAST_RIGHT_PX} ${W}`);

    // The stack now lies under the pointer, which left the row (its bar
    // hides): it stays, even when the page changes meanwhile.
    bar.mockReturnValue(rect(box(0, 0, 0, 0)));
    await over("toast");
    expect(shown()).toBe(`98 ${TOAST_RIGHT_PX} ${W}`);
    await act(async () => {
      document.body.append(document.createElement("span"));
      await Promise.resolve();
    });
    expect(shown()).toBe(`98 ${TOAST_RIGHT_PX} ${W}`);
    // A dialog that opens meanwhile still sends the stack off its head.
    const head = document.createElement("div");
    head.setAttribute("data-slot", "dialog-header");
    place(head, box(900, 90, 1270, 140));
    await act(async () => {
      document.body.append(head);
      await Promise.resolve();
    });
    expect(shown()).toBe(`148 ${TOAST_RIGHT_PX} ${W}`);
    head.remove();
    await over("elsewhere");
    expect(shown()).toBe(corner);
    unmount();
  });
});
