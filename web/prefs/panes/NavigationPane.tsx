import { ChoiceSelect, PrefRow, SectionHead, SwitchRow } from "../prefParts";
import { DM_COUNTS, dmCount, prefFlag } from "../preferences";
import type { PaneProps } from "./paneProps";

const SORTS = [
  { value: "alpha", label: "Alphabetically" },
  { value: "recent", label: "Most recent" },
] as const;

const COUNTS = DM_COUNTS.map((n) => ({ value: n, label: String(n) }));

export const PREF_SHORTCUTS: ReadonlyArray<readonly [string, string]> = [
  ["⌘K", "Jump to a conversation or person"],
  ["⌘F", "Search"],
  ["⌘,", "Preferences"],
  ["↑", "Edit your last message"],
  ["Esc", "Mark the conversation read"],
  ["⌘B / ⌘I", "Bold / italic"],
];

export function NavigationPane({ p, set }: PaneProps) {
  const sort = p.navigation?.sort === "recent" ? "recent" : "alpha";
  return (
    <div className="bv-pref">
      <SectionHead n={1} title="Sidebar" />
      <PrefRow title="Sort conversations">
        {(id) => <ChoiceSelect aria-labelledby={id} value={sort} choices={SORTS} onChange={(v) => set({ navigation: { sort: v } })} />}
      </PrefRow>
      <SwitchRow
        title="Show unreads at the top"
        hint="A section of everything with something new in it."
        checked={prefFlag(p, "navigation", "unreadsOnTop")}
        onChange={(v) => set({ navigation: { unreadsOnTop: v } })}
      />
      <PrefRow title="Direct messages shown">
        {(id) => (
          <ChoiceSelect aria-labelledby={id} value={dmCount(p)} choices={COUNTS} onChange={(v) => set({ navigation: { dmCount: v } })} />
        )}
      </PrefRow>

      <SectionHead n={2} title="Shortcuts" />
      <dl className="bv-pref-keys">
        {PREF_SHORTCUTS.map(([key, meaning]) => (
          <div key={key} className="bv-pref-key">
            <dt>
              <kbd>{key}</kbd>
            </dt>
            <dd>{meaning}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}
