import {
  cloneElement,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentProps,
  type FocusEvent,
  type PointerEvent,
  type ReactElement,
  type ReactNode,
  type RefObject,
} from "react";
import { flushSync } from "react-dom";
import { Popover as PopoverPrimitive, Tooltip as TooltipPrimitive } from "radix-ui";
import { mergeClasses, triggerSlot } from "../classes";

export function TooltipProvider({ delayDuration = 0, ...props }: ComponentProps<typeof TooltipPrimitive.Provider>) {
  return <TooltipPrimitive.Provider data-slot="tooltip-provider" delayDuration={delayDuration} {...props} />;
}

export function Tooltip(props: ComponentProps<typeof TooltipPrimitive.Root>) {
  return <TooltipPrimitive.Root data-slot="tooltip" {...props} />;
}

export function TooltipTrigger(props: ComponentProps<typeof TooltipPrimitive.Trigger>) {
  return <TooltipPrimitive.Trigger {...triggerSlot("tooltip-trigger", props.asChild)} {...props} />;
}

export function TooltipContent({ className, sideOffset = 0, children, ...props }: ComponentProps<typeof TooltipPrimitive.Content>) {
  return (
    <TooltipPrimitive.Portal>
      <TooltipPrimitive.Content
        data-slot="tooltip-content"
        sideOffset={sideOffset}
        className={mergeClasses("bv-ui-tooltip", className)}
        {...props}
      >
        {children}
        <TooltipPrimitive.Arrow className="bv-ui-tooltip-arrow" />
      </TooltipPrimitive.Content>
    </TooltipPrimitive.Portal>
  );
}

/** A short label above its only child. */
export function Hint({ label, children }: { label: ReactNode; children: ReactElement }) {
  return (
    // Hoverable content off: the hint goes as soon as the pointer leaves the child.
    <Tooltip disableHoverableContent>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="top">{label}</TooltipContent>
    </Tooltip>
  );
}

type InterestProps = { onPointerEnter?: (e: PointerEvent<HTMLElement>) => void; onFocus?: (e: FocusEvent<HTMLElement>) => void };

/**
 * Whether the pointer or the focus has reached an element yet, for overlays
 * that a long list holds by the hundred and shows one at a time: until then
 * the element renders alone (`wake` gives it the props that notice), after
 * that inside its overlay's parts, whose `target` ref takes it.
 * Waking makes the element anew: it happens at once, before the click that
 * may follow the pointer, and an element that had the focus gets it back.
 */
export function useWakeOnInterest<T extends HTMLElement = HTMLButtonElement>(): {
  awake: boolean;
  wake: (child: ReactElement<InterestProps>) => ReactElement;
  target: RefObject<T | null>;
} {
  const [woken, setWoken] = useState<"pointer" | "focus" | null>(null);
  const target = useRef<T | null>(null);
  useLayoutEffect(() => {
    if (woken === "focus") target.current?.focus();
  }, [woken]);
  const wake = (child: ReactElement<InterestProps>) =>
    cloneElement(child, {
      onPointerEnter: (e: PointerEvent<HTMLElement>) => {
        child.props.onPointerEnter?.(e);
        flushSync(() => setWoken("pointer"));
      },
      onFocus: (e: FocusEvent<HTMLElement>) => {
        child.props.onFocus?.(e);
        flushSync(() => setWoken("focus"));
      },
    });
  return { awake: woken !== null, wake, target };
}

/** `Hint` made only once the pointer or the focus reaches its child: for the rows of long lists. */
export function LazyHint({ label, children }: { label: ReactNode; children: ReactElement<InterestProps> }) {
  const { awake, wake, target } = useWakeOnInterest();
  if (!awake) return wake(children);
  return (
    <Tooltip disableHoverableContent>
      <TooltipTrigger asChild ref={target}>
        {children}
      </TooltipTrigger>
      <TooltipContent side="top">{label}</TooltipContent>
    </Tooltip>
  );
}

export function Popover(props: ComponentProps<typeof PopoverPrimitive.Root>) {
  return <PopoverPrimitive.Root data-slot="popover" {...props} />;
}

export function PopoverTrigger(props: ComponentProps<typeof PopoverPrimitive.Trigger>) {
  return <PopoverPrimitive.Trigger {...triggerSlot("popover-trigger", props.asChild)} {...props} />;
}

export function PopoverAnchor(props: ComponentProps<typeof PopoverPrimitive.Anchor>) {
  return <PopoverPrimitive.Anchor data-slot="popover-anchor" {...props} />;
}

export function PopoverContent({ className, align = "center", sideOffset = 4, ...props }: ComponentProps<typeof PopoverPrimitive.Content>) {
  return (
    <PopoverPrimitive.Portal>
      <PopoverPrimitive.Content
        data-slot="popover-content"
        align={align}
        sideOffset={sideOffset}
        className={mergeClasses("bv-ui-popover", className)}
        {...props}
      />
    </PopoverPrimitive.Portal>
  );
}
