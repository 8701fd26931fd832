// Where the focus goes when a dialog closes, and the toasts' buttons in
// reach while one is open.
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { toast, ToastHost } from "../toast";
import { AlertDialog, AlertDialogCancel, AlertDialogContent, AlertDialogTitle, Dialog, DialogContent, DialogTitle, openerOf } from "./dialog";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSub, DropdownMenuSubContent, DropdownMenuSubTrigger, DropdownMenuTrigger } from "./menu";

vi.mock("../brand/MascotView", () => ({ MascotView: () => null }));

// The shared set-up takes the toaster down after each test, and stops its timers as the document goes.

/** Waits until the focus has come back to `control`, a moment after the dialog's content has gone. */
const focusBackOn = (control: Element) => vi.waitFor(() => expect(document.activeElement).toBe(control));

const escape = () => act(() => void fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" }));

/** A dialog opened by state, as the app's are, with nothing marked as its trigger. */
function Opened({ open, onClose, children }: { open: boolean; onClose: () => void; children?: ReactNode }) {
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent aria-describedby={undefined}>
        <DialogTitle>Members</DialogTitle>
        <input aria-label="Find someone" />
        {children}
      </DialogContent>
    </Dialog>
  );
}

function FromButton() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button">Before</button>
      <button type="button" onClick={() => setOpen(true)}>
        Members
      </button>
      <Opened open={open} onClose={() => setOpen(false)} />
    </>
  );
}

function FromMenu({ nested }: { nested: boolean }) {
  const [open, setOpen] = useState(false);
  const item = <DropdownMenuItem onSelect={() => setOpen(true)}>Browse channels</DropdownMenuItem>;
  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger>Harbour Crew</DropdownMenuTrigger>
        <DropdownMenuContent>
          {nested ? (
            <DropdownMenuSub open>
              <DropdownMenuSubTrigger>Channels</DropdownMenuSubTrigger>
              <DropdownMenuSubContent>{item}</DropdownMenuSubContent>
            </DropdownMenuSub>
          ) : (
            item
          )}
        </DropdownMenuContent>
      </DropdownMenu>
      <Opened open={open} onClose={() => setOpen(false)} />
    </>
  );
}

/** A menu shown only while open, as a message's is, that keeps the focus from going back to its trigger. */
function FromLeavingMenu() {
  const [menu, setMenu] = useState(false);
  const [open, setOpen] = useState(false);
  return (
    <>
      <DropdownMenu open={menu} onOpenChange={setMenu}>
        <DropdownMenuTrigger>More actions</DropdownMenuTrigger>
        {menu && (
          <DropdownMenuContent onCloseAutoFocus={(e) => e.preventDefault()}>
            <DropdownMenuItem
              onSelect={() => {
                setMenu(false);
                setOpen(true);
              }}
            >
              Forward message…
            </DropdownMenuItem>
          </DropdownMenuContent>
        )}
      </DropdownMenu>
      <Opened open={open} onClose={() => setOpen(false)} />
    </>
  );
}

function AlertFromDialog() {
  const [leaving, setLeaving] = useState(false);
  return (
    <Opened open onClose={() => {}}>
      <button type="button" onClick={() => setLeaving(true)}>
        Leave channel
      </button>
      <AlertDialog open={leaving} onOpenChange={setLeaving}>
        <AlertDialogContent aria-describedby={undefined}>
          <AlertDialogTitle>Leave #general?</AlertDialogTitle>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
        </AlertDialogContent>
      </AlertDialog>
    </Opened>
  );
}

function FromTextBox() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <div
        role="textbox"
        aria-label="Message"
        contentEditable
        suppressContentEditableWarning
        tabIndex={0}
        onKeyDown={(e) => {
          if (e.key === "/" && e.ctrlKey) setOpen(true);
        }}
      >
        Harbour walk
      </div>
      <Opened open={open} onClose={() => setOpen(false)} />
    </>
  );
}

describe("a dialog that closes", () => {
  it.each([
    ["a button", () => render(<FromButton />), () => screen.getByRole("button", { name: "Members" }), "Members"],
    ["an item of a menu", () => render(<FromMenu nested={false} />), () => screen.getByRole("menuitem", { name: "Browse channels" }), "Harbour Crew"],
    ["an item of a sub-menu", () => render(<FromMenu nested />), () => screen.getByRole("menuitem", { name: "Browse channels" }), "Harbour Crew"],
    [
      "an item of a menu that leaves the page as the dialog opens",
      () => render(<FromLeavingMenu />),
      () => screen.getByRole("menuitem", { name: "Forward message…" }),
      "More actions",
    ],
  ])("opened from %s gives the focus back to the control that opened it", async (_, mount, opener, back) => {
    mount();
    const trigger = screen.queryByRole("button", { name: /Harbour Crew|More actions/ });
    if (trigger) {
      act(() => trigger.focus());
      await act(async () => void fireEvent.keyDown(trigger, { key: "Enter" }));
    }
    const control = await vi.waitFor(opener);
    act(() => control.focus());
    await act(async () => void fireEvent.keyDown(control, { key: "Enter" }));
    if (control.tagName === "BUTTON") await act(async () => void fireEvent.click(control));
    const dialog = await screen.findByRole("dialog", { name: "Members" });
    await vi.waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    await escape();
    await focusBackOn(screen.getByRole("button", { name: back }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("in a dialog, an alert gives the focus back to the button in the dialog", async () => {
    render(<AlertFromDialog />);
    const leave = await screen.findByRole("button", { name: "Leave channel" });
    act(() => leave.focus());
    await act(async () => void fireEvent.click(leave));
    await screen.findByRole("alertdialog");
    await escape();
    await focusBackOn(leave);
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("gives a text box its caret back where it was", async () => {
    render(<FromTextBox />);
    const box = screen.getByRole("textbox", { name: "Message" });
    act(() => box.focus());
    const caret = document.createRange();
    caret.setStart(box.firstChild!, 7);
    act(() => {
      document.getSelection()!.removeAllRanges();
      document.getSelection()!.addRange(caret);
    });
    await act(async () => void fireEvent.keyDown(box, { key: "/", ctrlKey: true }));
    await screen.findByRole("dialog");
    await escape();
    await focusBackOn(box);
    const selection = document.getSelection()!;
    expect([selection.anchorNode, selection.anchorOffset]).toEqual([box.firstChild, 7]);
  });

  it("has no opener when nothing or only the page had the focus", () => {
    expect(openerOf(document.body)).toBeNull();
    expect(openerOf(null)).toBeNull();
  });
});

describe("toasts over an open dialog", () => {
  /** The dialog open with the focus in its field, a toast with a button over it. */
  function OpenUntilClosed() {
    const [open, setOpen] = useState(true);
    return <Opened open={open} onClose={() => setOpen(false)} />;
  }

  async function toastOverDialog(onClick = () => {}) {
    render(
      <>
        <ToastHost />
        <OpenUntilClosed />
      </>,
    );
    const dialog = await screen.findByRole("dialog", { name: "Members" });
    const field = screen.getByRole("textbox", { name: "Find someone" });
    act(() => field.focus());
    act(() => void toast.saved("Saved to Downloads", { action: { label: "Show", onClick } }));
    const show = await screen.findByRole("button", { name: "Show" });
    return { dialog, field, show, toaster: document.querySelector("[data-sonner-toaster]")! };
  }

  /**
   * Runs `step`, then everything it set going, and answers whether the
   * dialog took the focus back meanwhile (a focus coming into it).
   */
  async function pulledBack(dialog: Element, step: () => void) {
    const pulled = vi.fn();
    dialog.addEventListener("focusin", pulled);
    vi.useFakeTimers();
    try {
      await act(async () => {
        step();
        await vi.runAllTimersAsync();
      });
    } finally {
      vi.useRealTimers();
      dialog.removeEventListener("focusin", pulled);
    }
    return pulled.mock.calls.length > 0;
  }

  it("Alt+T and a press reach a toast's button, and the dialog keeps them", async () => {
    const pressed = vi.fn();
    const { dialog, show, toaster } = await toastOverDialog(pressed);

    expect(await pulledBack(dialog, () => void fireEvent.keyDown(document.activeElement!, { key: "t", code: "KeyT", altKey: true }))).toBe(false);
    expect(toaster.contains(document.activeElement)).toBe(true);

    expect(await pulledBack(dialog, () => show.focus())).toBe(false);
    expect(document.activeElement).toBe(show);
    await act(async () => void fireEvent.click(show));
    expect(pressed).toHaveBeenCalledOnce();
    expect(within(document.body).getByRole("dialog", { name: "Members" })).toBeInTheDocument();
  });

  it("Escape in the toasts goes back to where the user was and leaves the dialog open", async () => {
    const { field, show, toaster } = await toastOverDialog();
    await act(async () => void fireEvent.keyDown(document.activeElement!, { key: "t", code: "KeyT", altKey: true }));
    await vi.waitFor(() => expect(toaster.contains(document.activeElement)).toBe(true));
    act(() => show.focus());
    await escape();
    expect(document.activeElement).toBe(field);
    expect(screen.getByRole("dialog", { name: "Members" })).toBeInTheDocument();
    // The next Escape is the dialog's again.
    await escape();
    await vi.waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});
