import type { ComponentProps } from "react";
import { Label as LabelPrimitive, Slot } from "radix-ui";
import { mergeClasses } from "../classes";

export function Card({ className, ...props }: ComponentProps<"div">) {
  return <div data-slot="card" className={mergeClasses("bv-ui-card", className)} {...props} />;
}

export function Input({ className, type, ...props }: ComponentProps<"input">) {
  return <input type={type} data-slot="input" className={mergeClasses("bv-ui-input", className)} {...props} />;
}

export function Label({ className, ...props }: ComponentProps<typeof LabelPrimitive.Root>) {
  return <LabelPrimitive.Root data-slot="label" className={mergeClasses("bv-ui-label", className)} {...props} />;
}

export type BadgeVariant = "default" | "secondary" | "destructive" | "outline" | "ghost" | "link";

export function Badge({
  variant = "default",
  asChild = false,
  className,
  ...props
}: ComponentProps<"span"> & { variant?: BadgeVariant; asChild?: boolean }) {
  const Element = asChild ? Slot.Root : "span";
  return <Element data-slot="badge" data-variant={variant} className={mergeClasses("bv-ui-badge", className)} {...props} />;
}
