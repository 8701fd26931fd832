import { formatTime } from "../../conversation/markup/formats";
import { Avatar } from "../../shell/people/Avatar";
import { PALETTES, SYSTEM_THEME, paletteOf } from "../../ui/theme";
import { ChoiceSelect, PrefRow, SectionHead, SwitchRow } from "../prefParts";
import { prefFlag } from "../preferences";
import type { PaneProps } from "./paneProps";

const DENSITIES = [
  { value: "comfortable", label: "Comfortable" },
  { value: "compact", label: "Compact" },
] as const;

const SCALES = [90, 100, 110, 125].map((n) => ({ value: n as 90 | 100 | 110 | 125, label: `${n}%` }));

const DARK = paletteOf("dark");
const LIGHT = paletteOf("light");

/** The last tile: the dark palette's swatch with half of the light one's. */
const SYSTEM_TILE = {
  id: SYSTEM_THEME,
  name: "Match the system",
  hint: "Ink or Paper, as your computer is",
  swatch: [DARK.swatch[0], DARK.swatch[1], LIGHT.swatch[0], LIGHT.swatch[1]] as const,
};

const TILES = [...PALETTES, SYSTEM_TILE];

const SAMPLES = [
  { name: "Maya Lindqvist", hour: 13, minute: 30, text: "The new build is up. Can someone try the sign-in?" },
  { name: "Tomás Reyes", hour: 13, minute: 42, text: "On it, signing in from the Mac now." },
];

export function AppearancePane({ p, set }: PaneProps) {
  const a = p.appearance ?? {};
  const theme = typeof a.theme === "string" ? a.theme : "dark";
  const density = a.density === "compact" ? "compact" : "comfortable";
  const scale = a.fontScale === 90 || a.fontScale === 110 || a.fontScale === 125 ? a.fontScale : 100;
  const clock24 = prefFlag(p, "appearance", "clock24");
  return (
    <div className="bv-pref">
      <SectionHead n={1} title="Theme" />
      <div className="bv-themes" role="radiogroup" aria-label="Theme">
        {TILES.map((tile) => (
          <button
            key={tile.id}
            type="button"
            role="radio"
            aria-checked={theme === tile.id}
            data-on={theme === tile.id ? "" : undefined}
            data-theme-tile={tile.id}
            className="bv-theme-tile"
            onClick={() => set({ appearance: { theme: tile.id } })}
          >
            <span className="bv-theme-swatch" aria-hidden="true">
              {tile.swatch.map((colour, i) => (
                <span key={i} style={{ background: colour }} />
              ))}
            </span>
            <span className="bv-theme-name">{tile.name}</span>
            <span className="bv-theme-hint">{tile.hint}</span>
          </button>
        ))}
      </div>

      <SectionHead n={2} title="Display" />
      <PrefRow title="Message density">
        {(id) => <ChoiceSelect aria-labelledby={id} value={density} choices={DENSITIES} onChange={(v) => set({ appearance: { density: v } })} />}
      </PrefRow>
      <PrefRow title="Text size">
        {(id) => <ChoiceSelect aria-labelledby={id} value={scale} choices={SCALES} onChange={(v) => set({ appearance: { fontScale: v } })} />}
      </PrefRow>
      <SwitchRow title="24-hour clock" hint="13:30 rather than 1:30 PM." checked={clock24} onChange={(v) => set({ appearance: { clock24: v } })} />

      <div className="bv-pref-preview" role="group" aria-label="Preview">
        {SAMPLES.map((m) => (
          <div key={m.name} className="bv-pref-preview-msg">
            <Avatar name={m.name} size={32} />
            <div className="bv-pref-preview-body">
              <div className="bv-pref-preview-head">
                <span className="bv-pref-preview-name">{m.name}</span>
                <time className="bv-pref-preview-time">{formatTime(new Date(2026, 0, 1, m.hour, m.minute), clock24)}</time>
              </div>
              <p className="bv-pref-preview-text">{m.text}</p>
            </div>
          </div>
        ))}
      </div>
    </div>
  );
}
