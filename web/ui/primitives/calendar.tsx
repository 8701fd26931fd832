import type { ComponentProps } from "react";
import { DayPicker, type DayButtonProps } from "react-day-picker";
import { ChevronLeftIcon, ChevronRightIcon } from "lucide-react";
import { mergeClasses } from "../classes";
import { Button } from "./button";

function CalendarDayButton({ day, modifiers, className, ...props }: DayButtonProps) {
  const single = modifiers.selected && !modifiers.range_start && !modifiers.range_end && !modifiers.range_middle;
  return (
    <Button
      variant="ghost"
      size="icon"
      data-day={day.date.toLocaleDateString()}
      data-selected-single={single ? "" : undefined}
      data-range-start={modifiers.range_start ? "" : undefined}
      data-range-end={modifiers.range_end ? "" : undefined}
      data-range-middle={modifiers.range_middle ? "" : undefined}
      data-today={modifiers.today ? "" : undefined}
      data-outside={modifiers.outside ? "" : undefined}
      className={mergeClasses("bv-ui-day", className)}
      {...props}
    />
  );
}

export function Calendar({ className, showOutsideDays = true, captionLayout = "label", components, ...props }: ComponentProps<typeof DayPicker>) {
  return (
    <DayPicker
      data-slot="calendar"
      showOutsideDays={showOutsideDays}
      captionLayout={captionLayout}
      numberOfMonths={1}
      className={mergeClasses("bv-ui-calendar", className)}
      components={{
        Chevron: ({ orientation }) =>
          orientation === "left" ? <ChevronLeftIcon aria-hidden="true" /> : <ChevronRightIcon aria-hidden="true" />,
        DayButton: CalendarDayButton,
        ...components,
      }}
      {...props}
    />
  );
}
