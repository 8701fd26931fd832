import { Fragment, useEffect } from "react";
import type { Message } from "../../core/records";
import { daySections, isCompact, rowKey } from "./grouping";
import { MessageRow } from "./MessageRow";

export type MessageListProps = {
  messages: readonly Message[];
  inThread?: boolean;
  editingId: string | null;
  setEditingId: (id: string | null) => void;
  days?: boolean;
  /** Messages of others created after this time are new; the marker goes before the first. */
  newSince?: string | null;
  me: string;
};

/** The first message created after the time that the user did not send. */
export function firstNewId(messages: readonly Message[], since: string | null | undefined, me: string): string | null {
  if (!since) return null;
  const after = Date.parse(since);
  if (Number.isNaN(after)) return null;
  return messages.find((m) => m.senderId !== me && Date.parse(m.createdAt) > after)?.id ?? null;
}

/** While a drag starts inside a message's text, action bars keep out of the way of the selection. */
function useDragMark() {
  useEffect(() => {
    let start: { x: number; y: number } | null = null;
    const root = document.documentElement;
    const down = (e: PointerEvent) => {
      start = e.button === 0 && e.target instanceof Element && e.target.closest(".bv-msg-main") ? { x: e.clientX, y: e.clientY } : null;
    };
    const move = (e: PointerEvent) => {
      if (start && Math.hypot(e.clientX - start.x, e.clientY - start.y) > 4) root.setAttribute("data-dragging", "");
    };
    const up = () => {
      start = null;
      root.removeAttribute("data-dragging");
    };
    document.addEventListener("pointerdown", down);
    document.addEventListener("pointermove", move);
    document.addEventListener("pointerup", up);
    document.addEventListener("pointercancel", up);
    return () => {
      document.removeEventListener("pointerdown", down);
      document.removeEventListener("pointermove", move);
      document.removeEventListener("pointerup", up);
      document.removeEventListener("pointercancel", up);
      root.removeAttribute("data-dragging");
    };
  }, []);
}

/** Messages grouped by sender and, unless turned off, by day; the New marker before the first unread. */
export function MessageList({ messages, inThread = false, editingId, setEditingId, days = true, newSince, me }: MessageListProps) {
  useDragMark();
  const firstNew = firstNewId(messages, newSince, me);
  const index = new Map(messages.map((m, i) => [m, i]));
  const rows = (list: readonly Message[]) =>
    list.map((m) => {
      const i = index.get(m) ?? 0;
      return (
        <Fragment key={rowKey(m)}>
          {m.id === firstNew && (
            <div id="bv-first-new" className="bv-new">
              New
            </div>
          )}
          <MessageRow
            m={m}
            compact={isCompact(messages[i - 1], m)}
            inThread={inThread}
            editing={editingId === m.id}
            setEditingId={setEditingId}
          />
        </Fragment>
      );
    });

  if (!days) return <div className="bv-msg-list">{rows(messages)}</div>;
  return (
    <div className="bv-msg-list">
      {daySections(messages).map((section) => (
        <section key={section.key} className="bv-day-group">
          <div className="bv-day">
            <span>{section.label}</span>
          </div>
          {rows(section.rows)}
        </section>
      ))}
    </div>
  );
}
