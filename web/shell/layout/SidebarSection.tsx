import type { ReactNode } from "react";

/** A numbered section of the sidebar: "01", its title, a rule and an optional action. */
export function SidebarSection({ n, title, action, children }: { n: number; title: string; action?: ReactNode; children?: ReactNode }) {
  return (
    <section className="bv-section" aria-label={title}>
      <div className="bv-section-head" data-hud="section-head">
        <span className="bv-section-n">{String(n).padStart(2, "0")}</span>
        <span className="bv-section-title">{title}</span>
        <span className="bv-rule" data-hud="rule" />
        {action}
      </div>
      <div className="bv-group">{children}</div>
    </section>
  );
}
