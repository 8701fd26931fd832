import type { ComponentProps } from "react";
import { Slot } from "radix-ui";
import { mergeClasses } from "../classes";

export type ButtonVariant = "default" | "destructive" | "outline" | "secondary" | "ghost" | "link";
export type ButtonSize = "default" | "xs" | "sm" | "lg" | "icon" | "icon-xs" | "icon-sm" | "icon-lg";

export type ButtonProps = ComponentProps<"button"> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** Lends the button's look to its only child instead of rendering a button. */
  asChild?: boolean;
};

export function Button({ variant = "default", size = "default", asChild = false, className, ...props }: ButtonProps) {
  const Element = asChild ? Slot.Root : "button";
  return (
    <Element
      {...props}
      data-slot="button"
      data-variant={variant}
      data-size={size}
      className={mergeClasses("bv-ui-button", className)}
    />
  );
}
