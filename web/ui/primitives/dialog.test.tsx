// Where the focus goes when a dialog closes, and the toasts' buttons in
// reach while one is open.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { toast, ToastHost } from "../toast";
import { AlertDialog, AlertDialogCancel, AlertDialogContent, AlertDialogTitle, Dialog, DialogContent, DialogTitle, openerOf } from "./dialog";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSub, DropdownMenuSubContent, DropdownMenuSubTrigger, DropdownMenuTrigger } from "./menu";

vi.mock("../brand/MascotView", () => ({ MascotView: () => null }));

afterEach(async () => {
  // A dismissed toast leaves a moment later, on a timer of its own: that
  // timer must not outlive the test's document.
  act(() => void toast.dismiss());
  await vi.waitFor(() => expect(document.querySelector("[data-sonner-toast]")).toBeNull());
  cleanup();
});

// The focus comes back after the dialog's content has gone, a moment later.
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 10)));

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
  ])("opened from %s gives the focus back to the control that opened it", async (_, mount, opener, back) => {
    mount();
    const trigger = screen.queryByRole("button", { name: "Harbour Crew" });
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
    console.log("before", document.activeElement?.outerHTML.slice(0,80));
    await escape();
    console.log("after esc", document.activeElement?.outerHTML.slice(0,80));
    await settle();
    console.log("after settle", document.activeElement?.outerHTML.slice(0,80));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: back }));
  });

  it("in a dialog, an alert gives the focus back to the button in the dialog", async () => {
    render(<AlertFromDialog />);
    const leave = await screen.findByRole("button", { name: "Leave channel" });
    act(() => leave.focus());
    await act(async () => void fireEvent.click(leave));
    await screen.findByRole("alertdialog");
    await escape();
    await settle();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(document.activeElement).toBe(leave);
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
    await settle();
    expect(document.activeElement).toBe(box);
    const selection = document.getSelection()!;
    expect([selection.anchorNode, selection.anchorOffset]).toEqual([box.firstChild, 7]);
  });

  it("has no opener when nothing or only the page had the focus", () => {
    expect(openerOf(document.body)).toBeNull();
    expect(openerOf(null)).toBeNull();
  });
});

describe("toasts over an open dialog", () => {
  it("Alt+T and a press reach a toast's button, and the dialog keeps them", async () => {
    const pressed = vi.fn();
    render(
      <>
        <ToastHost />
        <Opened open onClose={() => {}} />
      </>,
    );
    const dialog = await screen.findByRole("dialog", { name: "Members" });
    await vi.waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    act(() => void toast.saved("Saved to Downloads", { action: { label: "Show", onClick: pressed } }));
    const show = await screen.findByRole("button", { name: "Show" });

    await act(async () => void fireEvent.keyDown(document.activeElement!, { key: "t", code: "KeyT", altKey: true }));
    await settle();
    const toaster = document.querySelector("[data-sonner-toaster]")!;
    expect(toaster.contains(document.activeElement)).toBe(true);

    act(() => show.focus());
    await settle();
    expect(document.activeElement).toBe(show);
    await act(async () => void fireEvent.click(show));
    expect(pressed).toHaveBeenCalledOnce();
    expect(within(document.body).getByRole("dialog", { name: "Members" })).toBeInTheDocument();
  });
});
