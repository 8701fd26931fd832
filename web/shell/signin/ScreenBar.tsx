import type { ReactNode } from "react";
import { Logo, type LogoSize } from "../../ui/Logo";

/** The top bar of the framed screens: logo, product word, then whatever the screen adds. */
export function ScreenBar({ logo, children }: { logo: LogoSize; children?: ReactNode }) {
  return (
    <header className="hud-topbar bv-screen-bar">
      <Logo size={logo} />
      <span className="bv-product">Velmo</span>
      <span className="bv-screen-bar-rest">{children}</span>
    </header>
  );
}

/** A screen title whose second part is bold. */
export function ScreenTitle({ lead, bold }: { lead: string; bold: string }) {
  return (
    <h1 className="hud-title bv-screen-title">
      {lead}
      <b>{bold}</b>
    </h1>
  );
}
