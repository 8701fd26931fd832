import { Fragment, memo, useEffect, useRef } from "react";
import type { Message } from "../../core/records";
import { daySections, isCompact, rowKey, timeOf, type DaySection } from "./grouping";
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
  return messages.find((m) => m.senderId !== me && timeOf(m) > after)?.id ?? null;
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

type RowsProps = {
  rows: readonly Message[];
  inThread: boolean;
  /** The editing row's id when it is among these rows. */
  editingId: string | null;
  setEditingId: (id: string | null) => void;
  /** The first new message's id when it is among these rows. */
  firstNew: string | null;
};

function Rows({ rows, inThread, editingId, setEditingId, firstNew }: RowsProps) {
  return rows.map((m, i) => (
    <Fragment key={rowKey(m)}>
      {m.id === firstNew && (
        <div id="bv-first-new" className="bv-new">
          New
        </div>
      )}
      <MessageRow m={m} compact={isCompact(rows[i - 1], m)} inThread={inThread} editing={editingId === m.id} setEditingId={setEditingId} />
    </Fragment>
  ));
}

/** One day's rows: a day that did not change is not rendered again when the list grows. */
const DayGroup = memo(function DayGroup({ label, ...rows }: RowsProps & { label: string }) {
  return (
    <section className="bv-day-group">
      <div className="bv-day">
        <span>{label}</span>
      </div>
      <Rows {...rows} />
    </section>
  );
});

const sameRows = (a: readonly Message[], b: readonly Message[]) => a.length === b.length && a.every((m, i) => m === b[i]);

/** The day sections of the rows, each the previous render's own when its rows and label stayed the same. */
function useDaySections(messages: readonly Message[]): DaySection[] {
  const previous = useRef(new Map<string, DaySection>());
  const sections = daySections(messages).map((section) => {
    const before = previous.current.get(section.key);
    return before && before.label === section.label && sameRows(before.rows, section.rows) ? before : section;
  });
  previous.current = new Map(sections.map((section) => [section.key, section]));
  return sections;
}

/** Messages grouped by sender and, unless turned off, by day; the New marker before the first unread. */
export function MessageList({ messages, inThread = false, editingId, setEditingId, days = true, newSince, me }: MessageListProps) {
  useDragMark();
  const firstNew = firstNewId(messages, newSince, me);
  const sections = useDaySections(days ? messages : []);
  if (!days) {
    return (
      <div className="bv-msg-list">
        <Rows rows={messages} inThread={inThread} editingId={editingId} setEditingId={setEditingId} firstNew={firstNew} />
      </div>
    );
  }
  const holds = (section: DaySection, id: string | null) => id !== null && section.rows.some((m) => m.id === id);
  return (
    <div className="bv-msg-list">
      {sections.map((section) => (
        <DayGroup
          key={section.key}
          label={section.label}
          rows={section.rows}
          inThread={inThread}
          editingId={holds(section, editingId) ? editingId : null}
          setEditingId={setEditingId}
          firstNew={holds(section, firstNew) ? firstNew : null}
        />
      ))}
    </div>
  );
}
