import { CheckLine, RadioList, SectionHead } from "../prefParts";
import { prefFlag } from "../preferences";
import type { PaneProps } from "./paneProps";

const OPEN_AT = [
  { value: "oldest_unread", label: "Start where I left off", hint: "At the first message I haven't read" },
  { value: "newest", label: "Start at the newest message" },
] as const;

export function ReadPane({ p, set }: PaneProps) {
  const openAt = p.read?.openAt === "newest" ? "newest" : "oldest_unread";
  return (
    <div className="bv-pref">
      <SectionHead n={1} title="When I open a conversation" />
      <RadioList label="When I open a conversation" value={openAt} choices={OPEN_AT} onChange={(v) => set({ read: { openAt: v } })} />
      <CheckLine
        checked={prefFlag(p, "read", "markOnOpen")}
        onChange={(v) => set({ read: { markOnOpen: v } })}
        hint="Off: it stays unread until you press Esc or the Mark as read button."
      >
        Mark everything read when I open it
      </CheckLine>
    </div>
  );
}
