import { XIcon } from "lucide-react";
import type { ReactNode } from "react";
import { useChat } from "../../core/useChat";
import { Button } from "../../ui/primitives/button";

export type PaneHeaderProps = { icon: ReactNode; title: string; sub?: ReactNode };

/** A side pane's heading: icon, title, an optional muted subtitle and "Close". */
export function PaneHeader({ icon, title, sub }: PaneHeaderProps) {
  const { dispatch } = useChat();
  return (
    <header className="bv-pane-head">
      <span className="bv-pane-heading">
        <span className="bv-pane-icon" aria-hidden="true">
          {icon}
        </span>
        <span className="bv-pane-title">{title}</span>
        {sub !== undefined && sub !== null && sub !== "" && <span className="bv-pane-sub">{sub}</span>}
      </span>
      <Button variant="ghost" size="icon-sm" aria-label="Close" onClick={() => dispatch({ type: "pane", pane: null })}>
        <XIcon aria-hidden="true" />
      </Button>
    </header>
  );
}

/** The frame of a side pane: its heading over a scrolling body. */
export function PaneFrame({ kind, label, head, children }: { kind: string; label: string; head: ReactNode; children: ReactNode }) {
  return (
    <aside className="bv-pane" data-kind={kind} aria-label={label}>
      {head}
      <div className="bv-pane-body">{children}</div>
    </aside>
  );
}
