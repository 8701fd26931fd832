import type { ComponentProps } from "react";
import { mergeClasses } from "./classes";

/** A framed full screen: the page ground with its corner lights, content fitted inside. */
export function HudScreen({ className, children, ...props }: ComponentProps<"div">) {
  return (
    <div className={mergeClasses("hud", "hud-screen", className)} {...props}>
      <div className="hud-screen-fit">{children}</div>
    </div>
  );
}
