import { useCallback, useRef, type ComponentProps, type Ref } from "react";
import { DropdownMenu as MenuPrimitive } from "radix-ui";
import { ChevronRightIcon } from "lucide-react";
import { mergeClasses, triggerSlot } from "../classes";
import { noteMenuLeaving } from "./opener";

/**
 * A ref for a menu's element that, as the element leaves the page with the
 * focus in it, notes the control that opened the menu: a dialog that one
 * of its items opens gives the focus back there.
 */
function useLeavingMenu<T extends HTMLElement>(ref: Ref<T> | undefined): (el: T | null) => void {
  const was = useRef<T | null>(null);
  return useCallback(
    (el: T | null) => {
      if (!el) noteMenuLeaving(was.current);
      was.current = el;
      if (typeof ref === "function") ref(el);
      else if (ref) ref.current = el;
    },
    [ref],
  );
}

export function DropdownMenu(props: ComponentProps<typeof MenuPrimitive.Root>) {
  return <MenuPrimitive.Root data-slot="dropdown-menu" {...props} />;
}

export function DropdownMenuTrigger(props: ComponentProps<typeof MenuPrimitive.Trigger>) {
  return <MenuPrimitive.Trigger {...triggerSlot("dropdown-menu-trigger", props.asChild)} {...props} />;
}

export function DropdownMenuGroup(props: ComponentProps<typeof MenuPrimitive.Group>) {
  return <MenuPrimitive.Group data-slot="dropdown-menu-group" {...props} />;
}

export function DropdownMenuContent({ className, sideOffset = 4, ref, ...props }: ComponentProps<typeof MenuPrimitive.Content>) {
  const leaving = useLeavingMenu(ref);
  return (
    <MenuPrimitive.Portal>
      <MenuPrimitive.Content
        ref={leaving}
        data-slot="dropdown-menu-content"
        sideOffset={sideOffset}
        className={mergeClasses("bv-ui-menu", className)}
        {...props}
      />
    </MenuPrimitive.Portal>
  );
}

export function DropdownMenuItem({
  className,
  inset,
  variant = "default",
  ...props
}: ComponentProps<typeof MenuPrimitive.Item> & { inset?: boolean; variant?: "default" | "destructive" }) {
  return (
    <MenuPrimitive.Item
      data-slot="dropdown-menu-item"
      data-inset={inset ? "" : undefined}
      data-variant={variant}
      className={mergeClasses("bv-ui-menu-item", className)}
      {...props}
    />
  );
}

export function DropdownMenuLabel({ className, inset, ...props }: ComponentProps<typeof MenuPrimitive.Label> & { inset?: boolean }) {
  return (
    <MenuPrimitive.Label
      data-slot="dropdown-menu-label"
      data-inset={inset ? "" : undefined}
      className={mergeClasses("bv-ui-menu-label", className)}
      {...props}
    />
  );
}

export function DropdownMenuSeparator({ className, ...props }: ComponentProps<typeof MenuPrimitive.Separator>) {
  return <MenuPrimitive.Separator data-slot="dropdown-menu-separator" className={mergeClasses("bv-ui-separator", className)} {...props} />;
}

export function DropdownMenuShortcut({ className, ...props }: ComponentProps<"span">) {
  return <span data-slot="dropdown-menu-shortcut" className={mergeClasses("bv-ui-menu-shortcut", className)} {...props} />;
}

export function DropdownMenuSub(props: ComponentProps<typeof MenuPrimitive.Sub>) {
  return <MenuPrimitive.Sub data-slot="dropdown-menu-sub" {...props} />;
}

export function DropdownMenuSubTrigger({
  className,
  inset,
  children,
  ...props
}: ComponentProps<typeof MenuPrimitive.SubTrigger> & { inset?: boolean }) {
  return (
    <MenuPrimitive.SubTrigger
      data-slot="dropdown-menu-sub-trigger"
      data-inset={inset ? "" : undefined}
      className={mergeClasses("bv-ui-menu-item", className)}
      {...props}
    >
      {children}
      <ChevronRightIcon aria-hidden="true" className="bv-ui-menu-chevron" />
    </MenuPrimitive.SubTrigger>
  );
}

export function DropdownMenuSubContent({ className, ref, ...props }: ComponentProps<typeof MenuPrimitive.SubContent>) {
  const leaving = useLeavingMenu(ref);
  return (
    <MenuPrimitive.Portal>
      <MenuPrimitive.SubContent ref={leaving} data-slot="dropdown-menu-sub-content" className={mergeClasses("bv-ui-menu", className)} {...props} />
    </MenuPrimitive.Portal>
  );
}
