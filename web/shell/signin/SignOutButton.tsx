import { useRef, useState, type MouseEvent, type ReactNode } from "react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
} from "../../ui/primitives/dialog";
import { Button, type ButtonSize } from "../../ui/primitives/button";
import { Spinner } from "../lists/Spinner";

export type SignOutButtonProps = {
  /** Signs out; the dialog shows it busy until the answer's promise settles. */
  onSignOut: () => unknown;
  size?: ButtonSize;
  children?: ReactNode;
};

export type SignOutDialogProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Signs out; the dialog shows it busy until the answer's promise settles. */
  onSignOut: () => unknown;
  /** The element that opens it, when it has one. */
  trigger?: ReactNode;
};

/**
 * The confirmation before signing out. The host's sign-out may take its whole
 * time limit, so the confirm button shows that it is busy and takes one press.
 */
export function SignOutDialog({ open, onOpenChange, onSignOut, trigger }: SignOutDialogProps) {
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const confirm = async (event: MouseEvent) => {
    // The dialog stays up while the sign-out runs; the screen behind it changes when it is done.
    event.preventDefault();
    if (running.current) return;
    running.current = true;
    setBusy(true);
    try {
      await onSignOut();
    } finally {
      running.current = false;
      setBusy(false);
      onOpenChange(false);
    }
  };

  return (
    <AlertDialog
      open={open}
      onOpenChange={(next) => {
        if (!busy) onOpenChange(next);
      }}
    >
      {trigger && <AlertDialogTrigger asChild>{trigger}</AlertDialogTrigger>}
      <AlertDialogContent size="sm" data-busy={busy || undefined}>
        <AlertDialogHeader>
          <AlertDialogTitle>Sign out?</AlertDialogTitle>
          <AlertDialogDescription>
            Velmo forgets your sign-in on this computer and clears the files it kept here. Your messages stay with
            Torvane.
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel disabled={busy}>Cancel</AlertDialogCancel>
          <AlertDialogAction onClick={confirm} disabled={busy} aria-busy={busy || undefined}>
            {busy ? (
              <>
                <Spinner /> Signing out…
              </>
            ) : (
              "Sign out"
            )}
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}

/** "Sign out" behind the confirmation. */
export function SignOutButton({ onSignOut, size = "default", children = "Sign out" }: SignOutButtonProps) {
  const [open, setOpen] = useState(false);
  return (
    <SignOutDialog
      open={open}
      onOpenChange={setOpen}
      onSignOut={onSignOut}
      trigger={
        <Button variant="outline" size={size}>
          {children}
        </Button>
      }
    />
  );
}
