import { useLayoutEffect, useRef, type ComponentProps, type ReactNode, type RefObject } from "react";
import { AlertDialog as AlertPrimitive, Dialog as DialogPrimitive } from "radix-ui";
import { FocusScope } from "radix-ui/internal";
import { XIcon } from "lucide-react";
import { mergeClasses, triggerSlot } from "../classes";
import { toastLayer, useModalMark } from "../modalLayer";
import { Button } from "./button";
import { leftMenuOpener, openerOf } from "./opener";

export { openerOf } from "./opener";

/**
 * Mounted only while the dialog's content is: counts it as covering the
 * page, and lets the focus go to the toasts (Alt+T, or a toast's button
 * pressed) without the dialog taking it back.
 */
function ModalMark() {
  useModalMark();
  FocusScope.useFocusScopeBranch(toastLayer());
  return null;
}

type Opener = { control: HTMLElement; caret: Range | null };

/** Notes the opener as the content mounts, before the dialog moves the focus in. */
function NoteOpener({ into }: { into: RefObject<Opener | null> }) {
  useLayoutEffect(() => {
    // An item of a menu that left the page as this dialog came took the focus with it.
    const control = openerOf(document.activeElement) ?? leftMenuOpener();
    if (!control) return;
    const selection = document.getSelection();
    const range = selection && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
    into.current = { control, caret: range && control.contains(range.startContainer) ? range.cloneRange() : null };
  }, [into]);
  return null;
}

/**
 * Gives the focus back to the opener, and a text field its caret; false when
 * it cannot take it. The opener carries data-opener while it takes the
 * focus, so that a control shown only while its row is hovered or focused
 * (a message's action bar) is there to take it.
 */
function giveFocusBack(opener: Opener | null): boolean {
  if (!opener?.control.isConnected) return false;
  opener.control.setAttribute("data-opener", "");
  opener.control.focus({ preventScroll: true });
  opener.control.removeAttribute("data-opener");
  if (document.activeElement !== opener.control) return false;
  if (opener.caret && opener.control.contains(opener.caret.startContainer)) {
    const selection = document.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(opener.caret);
  }
  return true;
}

/** Pointer events inside the toast area must never close a dialog. */
export function insideToastArea(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("[data-sonner-toaster]") !== null;
}

/**
 * What a dialog holds, in one box that scrolls when the window is shorter
 * than the dialog: the footer stays at its foot, in view (the frame's tab
 * and hint, drawn outside the dialog's edge, are not clipped with it).
 */
function DialogBody({ children }: { children: ReactNode }) {
  return (
    <div data-slot="dialog-body" className="bv-ui-dialog-body">
      {children}
    </div>
  );
}

export function Dialog(props: ComponentProps<typeof DialogPrimitive.Root>) {
  return <DialogPrimitive.Root data-slot="dialog" {...props} />;
}

export function DialogTrigger(props: ComponentProps<typeof DialogPrimitive.Trigger>) {
  return <DialogPrimitive.Trigger {...triggerSlot("dialog-trigger", props.asChild)} {...props} />;
}

export function DialogPortal(props: ComponentProps<typeof DialogPrimitive.Portal>) {
  return <DialogPrimitive.Portal data-slot="dialog-portal" {...props} />;
}

export function DialogClose(props: ComponentProps<typeof DialogPrimitive.Close>) {
  return <DialogPrimitive.Close data-slot="dialog-close" {...props} />;
}

export function DialogOverlay({ className, ...props }: ComponentProps<typeof DialogPrimitive.Overlay>) {
  return <DialogPrimitive.Overlay data-slot="dialog-overlay" className={mergeClasses("bv-ui-overlay", className)} {...props} />;
}

export type DialogContentProps = ComponentProps<typeof DialogPrimitive.Content> & {
  showCloseButton?: boolean;
  closeOnOutsideClick?: boolean;
};

export function DialogContent({
  className,
  children,
  showCloseButton = true,
  closeOnOutsideClick = true,
  onInteractOutside,
  onCloseAutoFocus,
  ...props
}: DialogContentProps) {
  const opener = useRef<Opener | null>(null);
  return (
    <DialogPortal>
      <DialogOverlay />
      <DialogPrimitive.Content
        data-slot="dialog-content"
        className={mergeClasses("bv-ui-dialog", className)}
        onInteractOutside={(event) => {
          onInteractOutside?.(event);
          if (!closeOnOutsideClick || insideToastArea(event.target)) event.preventDefault();
        }}
        onCloseAutoFocus={(event) => {
          onCloseAutoFocus?.(event);
          if (!event.defaultPrevented && giveFocusBack(opener.current)) event.preventDefault();
        }}
        {...props}
      >
        <NoteOpener into={opener} />
        <ModalMark />
        <DialogBody>{children}</DialogBody>
        {showCloseButton && (
          <DialogPrimitive.Close data-slot="dialog-close" className="bv-ui-dialog-x">
            <XIcon aria-hidden="true" />
            <span className="bv-sr-only">Close</span>
          </DialogPrimitive.Close>
        )}
      </DialogPrimitive.Content>
    </DialogPortal>
  );
}

export function DialogHeader({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="dialog-header" className={mergeClasses("bv-ui-dialog-header", className)} {...props} />;
}

export function DialogFooter({
  className,
  showCloseButton = false,
  children,
  ...props
}: ComponentProps<"div"> & { showCloseButton?: boolean }) {
  return (
    <div data-slot="dialog-footer" className={mergeClasses("bv-ui-dialog-footer", className)} {...props}>
      {children}
      {showCloseButton && (
        <DialogPrimitive.Close asChild>
          <Button variant="outline">Close</Button>
        </DialogPrimitive.Close>
      )}
    </div>
  );
}

export function DialogTitle({ className, ...props }: ComponentProps<typeof DialogPrimitive.Title>) {
  return <DialogPrimitive.Title data-slot="dialog-title" className={mergeClasses("bv-ui-dialog-title", className)} {...props} />;
}

export function DialogDescription({ className, ...props }: ComponentProps<typeof DialogPrimitive.Description>) {
  return (
    <DialogPrimitive.Description data-slot="dialog-description" className={mergeClasses("bv-ui-dialog-description", className)} {...props} />
  );
}

export function AlertDialog(props: ComponentProps<typeof AlertPrimitive.Root>) {
  return <AlertPrimitive.Root data-slot="alert-dialog" {...props} />;
}

export function AlertDialogTrigger(props: ComponentProps<typeof AlertPrimitive.Trigger>) {
  return <AlertPrimitive.Trigger {...triggerSlot("alert-dialog-trigger", props.asChild)} {...props} />;
}

export function AlertDialogPortal(props: ComponentProps<typeof AlertPrimitive.Portal>) {
  return <AlertPrimitive.Portal data-slot="alert-dialog-portal" {...props} />;
}

export function AlertDialogOverlay({ className, ...props }: ComponentProps<typeof AlertPrimitive.Overlay>) {
  return <AlertPrimitive.Overlay data-slot="alert-dialog-overlay" className={mergeClasses("bv-ui-overlay", className)} {...props} />;
}

export function AlertDialogContent({
  className,
  size = "default",
  children,
  onCloseAutoFocus,
  ...props
}: ComponentProps<typeof AlertPrimitive.Content> & { size?: "default" | "sm" }) {
  const opener = useRef<Opener | null>(null);
  return (
    <AlertDialogPortal>
      <AlertDialogOverlay />
      <AlertPrimitive.Content
        data-slot="alert-dialog-content"
        data-size={size}
        className={mergeClasses("bv-ui-dialog", className)}
        onCloseAutoFocus={(event) => {
          onCloseAutoFocus?.(event);
          if (!event.defaultPrevented && giveFocusBack(opener.current)) event.preventDefault();
        }}
        {...props}
      >
        <NoteOpener into={opener} />
        <ModalMark />
        <DialogBody>{children}</DialogBody>
      </AlertPrimitive.Content>
    </AlertDialogPortal>
  );
}

export function AlertDialogHeader({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="alert-dialog-header" className={mergeClasses("bv-ui-dialog-header", className)} {...props} />;
}

export function AlertDialogFooter({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="alert-dialog-footer" className={mergeClasses("bv-ui-dialog-footer", className)} {...props} />;
}

export function AlertDialogTitle({ className, ...props }: ComponentProps<typeof AlertPrimitive.Title>) {
  return <AlertPrimitive.Title data-slot="alert-dialog-title" className={mergeClasses("bv-ui-dialog-title", className)} {...props} />;
}

export function AlertDialogDescription({ className, ...props }: ComponentProps<typeof AlertPrimitive.Description>) {
  return (
    <AlertPrimitive.Description
      data-slot="alert-dialog-description"
      className={mergeClasses("bv-ui-dialog-description", className)}
      {...props}
    />
  );
}

type AlertButtonProps = ComponentProps<typeof Button>;

// The action and the cancel are plain buttons: they keep the button's own
// slot, which every button style keys on.
export function AlertDialogAction({ variant = "default", ...props }: AlertButtonProps) {
  return (
    <AlertPrimitive.Action asChild>
      <Button variant={variant} {...props} />
    </AlertPrimitive.Action>
  );
}

export function AlertDialogCancel({ variant = "outline", ...props }: AlertButtonProps) {
  return (
    <AlertPrimitive.Cancel asChild>
      <Button variant={variant} {...props} />
    </AlertPrimitive.Cancel>
  );
}
