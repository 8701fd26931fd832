import { ChoiceSelect, PrefRow, SectionHead, SwitchRow } from "../prefParts";
import { prefFlag } from "../preferences";
import type { PaneProps } from "./paneProps";

const NAMES = [
  { value: "full", label: "Full names" },
  { value: "first", label: "First names" },
] as const;

export function MessagesPane({ p, set }: PaneProps) {
  const names = p.messages?.names === "first" ? "first" : "full";
  return (
    <div className="bv-pref">
      <SectionHead n={1} title="Messages" />
      <PrefRow title="Names">
        {(id) => <ChoiceSelect aria-labelledby={id} value={names} choices={NAMES} onChange={(v) => set({ messages: { names: v } })} />}
      </PrefRow>
      <SwitchRow
        title="Turn emoticons into emoji"
        hint=":) becomes 🙂 as you send it."
        checked={prefFlag(p, "messages", "emoticons")}
        onChange={(v) => set({ messages: { emoticons: v } })}
      />
      <SwitchRow
        title="Enter sends"
        hint="Off: Enter is a new line and ⌘Enter sends."
        checked={prefFlag(p, "messages", "enterSends")}
        onChange={(v) => set({ messages: { enterSends: v } })}
      />
      <SectionHead n={2} title="Media" />
      <SwitchRow
        title="Show images in the conversation"
        hint="Off: images are shown as files you open."
        checked={prefFlag(p, "messages", "inlineMedia")}
        onChange={(v) => set({ messages: { inlineMedia: v } })}
      />
    </div>
  );
}
