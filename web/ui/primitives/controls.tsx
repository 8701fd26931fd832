import type { ComponentProps } from "react";
import { Checkbox as CheckboxPrimitive, RadioGroup as RadioPrimitive, Switch as SwitchPrimitive, ToggleGroup as TogglePrimitive } from "radix-ui";
import { CheckIcon } from "lucide-react";
import { createContext, useContext } from "react";
import { mergeClasses } from "../classes";

export function Checkbox({ className, ...props }: ComponentProps<typeof CheckboxPrimitive.Root>) {
  return (
    <CheckboxPrimitive.Root data-slot="checkbox" className={mergeClasses("bv-ui-checkbox", className)} {...props}>
      <CheckboxPrimitive.Indicator data-slot="checkbox-indicator" className="bv-ui-checkbox-indicator">
        <CheckIcon aria-hidden="true" />
      </CheckboxPrimitive.Indicator>
    </CheckboxPrimitive.Root>
  );
}

export function RadioGroup({ className, ...props }: ComponentProps<typeof RadioPrimitive.Root>) {
  return <RadioPrimitive.Root data-slot="radio-group" className={mergeClasses("bv-ui-radio-group", className)} {...props} />;
}

export function RadioGroupItem({ className, ...props }: ComponentProps<typeof RadioPrimitive.Item>) {
  return (
    <RadioPrimitive.Item data-slot="radio-group-item" className={mergeClasses("bv-ui-radio", className)} {...props}>
      <RadioPrimitive.Indicator data-slot="radio-group-indicator" className="bv-ui-radio-indicator" />
    </RadioPrimitive.Item>
  );
}

export function Switch({
  size = "default",
  className,
  ...props
}: ComponentProps<typeof SwitchPrimitive.Root> & { size?: "default" | "sm" }) {
  return (
    <SwitchPrimitive.Root data-slot="switch" data-size={size} className={mergeClasses("bv-ui-switch", className)} {...props}>
      <SwitchPrimitive.Thumb data-slot="switch-thumb" className="bv-ui-switch-thumb" />
    </SwitchPrimitive.Root>
  );
}

type ToggleLook = { variant: "default" | "outline"; size: "default" | "sm" | "lg" };
const ToggleLookContext = createContext<ToggleLook>({ variant: "default", size: "default" });

export function ToggleGroup({
  variant = "default",
  size = "default",
  spacing,
  className,
  style,
  children,
  ...props
}: ComponentProps<typeof TogglePrimitive.Root> & Partial<ToggleLook> & { spacing?: number }) {
  return (
    <TogglePrimitive.Root
      data-slot="toggle-group"
      data-variant={variant}
      data-size={size}
      data-spacing={spacing}
      className={mergeClasses("bv-ui-toggle-group", className)}
      style={spacing === undefined ? style : { ...style, gap: spacing * 4 }}
      {...props}
    >
      <ToggleLookContext.Provider value={{ variant, size }}>{children}</ToggleLookContext.Provider>
    </TogglePrimitive.Root>
  );
}

export function ToggleGroupItem({
  variant,
  size,
  className,
  ...props
}: ComponentProps<typeof TogglePrimitive.Item> & Partial<ToggleLook>) {
  const group = useContext(ToggleLookContext);
  return (
    <TogglePrimitive.Item
      data-slot="toggle-group-item"
      data-variant={variant ?? group.variant}
      data-size={size ?? group.size}
      className={mergeClasses("bv-ui-toggle", className)}
      {...props}
    />
  );
}
