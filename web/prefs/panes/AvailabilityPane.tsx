import { useMemo } from "react";
import { useChat } from "../../core/useChat";
import { HALF_HOURS, halfHourLabel } from "../../shell/time/time";
import { CheckLine, ChoiceSelect, PrefRow, SectionHead, SectionHint, SwitchRow } from "../prefParts";
import { prefFlag, withCustomDay, type AvailabilityPrefs } from "../preferences";
import {
  ZONE_FOLLOW_WORKSPACE,
  availabilityZonePatch,
  availabilityZoneValue,
  followingWorkspaceHint,
  readStoredZone,
} from "../timeZones";
import type { PaneProps } from "./paneProps";

const DAYS = [
  { value: "every", label: "Every day" },
  { value: "weekdays", label: "Weekdays" },
  { value: "custom", label: "Custom" },
] as const;

const WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];

// Always in 12-hour form, whatever the clock preference says.
const TIMES = HALF_HOURS.map((t) => ({ value: t, label: halfHourLabel(t, false) }));

/** Every zone the system supports, with the stored one first when the list lacks it (an alias, "UTC"). */
export function zoneChoices(stored: string | null): string[] {
  let all: string[] = [];
  try {
    all = (Intl as { supportedValuesOf?: (key: string) => string[] }).supportedValuesOf?.("timeZone") ?? [];
  } catch {
    // No list from this system: the stored zone remains.
  }
  return stored !== null && !all.includes(stored) ? [stored, ...all] : all;
}

export function AvailabilityPane({ p, set }: PaneProps) {
  const { state } = useChat();
  const a = (p.availability ?? {}) as Partial<AvailabilityPrefs>;
  const on = prefFlag(p, "availability", "workingHours");
  const days = a.days === "every" || a.days === "custom" ? a.days : "weekdays";
  const start = typeof a.start === "string" && HALF_HOURS.includes(a.start) ? a.start : "09:00";
  const end = typeof a.end === "string" && HALF_HOURS.includes(a.end) ? a.end : "17:00";
  const custom = Array.isArray(a.customDays) ? a.customDays.filter((d): d is number => Number.isInteger(d)) : [];
  const stored = readStoredZone(a.timezone);
  const zones = useMemo(() => zoneChoices(stored), [stored]);
  const zoneValue = availabilityZoneValue(a.timezone);

  return (
    <div className="bv-pref">
      <SectionHead n={1} title="Working hours" />
      <SectionHint>You only receive notifications during the hours you choose. Outside them, notifications are paused.</SectionHint>
      <SwitchRow title="Only notify me during working hours" checked={on} onChange={(v) => set({ availability: { workingHours: v } })} />
      <div className="bv-pref-hours" data-disabled={on ? undefined : ""}>
        <ChoiceSelect aria-label="Days" disabled={!on} value={days} choices={DAYS} onChange={(v) => set({ availability: { days: v } })} />
        <ChoiceSelect aria-label="Start" disabled={!on} value={start} choices={TIMES} onChange={(v) => set({ availability: { start: v } })} />
        <span>to</span>
        <ChoiceSelect aria-label="End" disabled={!on} value={end} choices={TIMES} onChange={(v) => set({ availability: { end: v } })} />
      </div>
      {on && days === "custom" && (
        <div className="bv-pref-days">
          {WEEKDAYS.map((label, day) => (
            <CheckLine
              key={label}
              checked={custom.includes(day)}
              onChange={(tick) => set({ availability: { customDays: withCustomDay(custom, day, tick) } })}
            >
              {label}
            </CheckLine>
          ))}
        </div>
      )}
      <PrefRow title="Time zone" hint={zoneValue === ZONE_FOLLOW_WORKSPACE ? followingWorkspaceHint(state.prefs?.timezone) : undefined}>
        {(id) => (
          <select
            className="bv-select"
            aria-labelledby={id}
            value={zoneValue}
            onChange={(e) => {
              const patch = availabilityZonePatch(a.timezone, e.target.value);
              if (patch) set(patch);
            }}
          >
            <option value={ZONE_FOLLOW_WORKSPACE}>Workspace time zone</option>
            {zones.map((z) => (
              <option key={z} value={z}>
                {z}
              </option>
            ))}
          </select>
        )}
      </PrefRow>

      <SectionHead n={2} title="Automatic statuses" />
      <SectionHint>Let people know when answers might be slow.</SectionHint>
      <CheckLine checked={prefFlag(p, "availability", "autoFocus")} onChange={(v) => set({ availability: { autoFocus: v } })}>
        🔭 <b>In focus mode</b> while focusing
      </CheckLine>
      <CheckLine checked={prefFlag(p, "availability", "autoAfterHours")} onChange={(v) => set({ availability: { autoAfterHours: v } })}>
        🕰️ <b>After hours</b> outside working hours
      </CheckLine>
    </div>
  );
}
