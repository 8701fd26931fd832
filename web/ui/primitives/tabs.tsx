import type { ComponentProps } from "react";
import { Progress as ProgressPrimitive, Tabs as TabsPrimitive } from "radix-ui";
import { mergeClasses } from "../classes";

export function Tabs({ className, ...props }: ComponentProps<typeof TabsPrimitive.Root>) {
  return <TabsPrimitive.Root data-slot="tabs" className={mergeClasses("bv-ui-tabs", className)} {...props} />;
}

export function TabsList({ className, ...props }: ComponentProps<typeof TabsPrimitive.List>) {
  return <TabsPrimitive.List data-slot="tabs-list" className={mergeClasses("bv-ui-tabs-list", className)} {...props} />;
}

export function TabsTrigger({ className, ...props }: ComponentProps<typeof TabsPrimitive.Trigger>) {
  return <TabsPrimitive.Trigger data-slot="tabs-trigger" className={mergeClasses("bv-ui-tab", className)} {...props} />;
}

export function TabsContent({ className, ...props }: ComponentProps<typeof TabsPrimitive.Content>) {
  return <TabsPrimitive.Content data-slot="tabs-content" className={mergeClasses("bv-ui-tabs-content", className)} {...props} />;
}

/** A bar from 0 to 100; the indicator's width follows the value. */
export function Progress({ className, value, ...props }: ComponentProps<typeof ProgressPrimitive.Root>) {
  const shown = Math.max(0, Math.min(100, value ?? 0));
  return (
    <ProgressPrimitive.Root data-slot="progress" className={mergeClasses("bv-ui-progress", className)} value={value} {...props}>
      <ProgressPrimitive.Indicator data-slot="progress-indicator" style={{ width: `${shown}%` }} />
    </ProgressPrimitive.Root>
  );
}
