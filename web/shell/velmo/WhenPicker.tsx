import { CalendarIcon } from "lucide-react";
import { useState } from "react";
import { CALL_LENGTHS } from "../../core/limits";
import { Button } from "../../ui/primitives/button";
import { Calendar } from "../../ui/primitives/calendar";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/primitives/overlays";
import { bookedStart } from "../time/pickTime";
import { HALF_HOURS, halfHourLabel, startOfToday } from "../time/time";
import { zoneTable, type ZonedPerson } from "../time/zoneTable";

export type WhenPickerProps = {
  day: Date | null;
  onDay: (day: Date) => void;
  time: string;
  onTime: (time: string) => void;
  minutes: number;
  onMinutes: (minutes: number) => void;
  invited: readonly ZonedPerson[];
  clock24: boolean;
};

const DAY_FORMAT = new Intl.DateTimeFormat("en-US", { weekday: "short", month: "short", day: "numeric", year: "numeric" });

/** A booked meeting's day, half hour and length, with its start in the invited people's zones. */
export function WhenPicker({ day, onDay, time, onTime, minutes, onMinutes, invited, clock24 }: WhenPickerProps) {
  const [open, setOpen] = useState(false);
  const start = bookedStart(day, time);
  const table = start.at && start.valid ? zoneTable(start.at, invited, clock24) : null;
  return (
    <div className="bv-when">
      <span className="bv-velmo-label">When</span>
      <div className="bv-when-row">
        <Popover open={open} onOpenChange={setOpen}>
          <PopoverTrigger asChild>
            <Button variant="outline" size="sm" aria-label="Day">
              <CalendarIcon aria-hidden="true" />
              {day ? DAY_FORMAT.format(day) : "Choose date"}
            </Button>
          </PopoverTrigger>
          <PopoverContent align="start" className="bv-when-calendar">
            <Calendar
              mode="single"
              selected={day ?? undefined}
              disabled={{ before: startOfToday() }}
              onSelect={(picked: Date | undefined) => {
                if (picked) onDay(picked);
                setOpen(false);
              }}
            />
          </PopoverContent>
        </Popover>
        <select className="bv-filter-select" aria-label="Time" value={time} onChange={(e) => onTime(e.target.value)}>
          {HALF_HOURS.map((t) => (
            <option key={t} value={t}>
              {halfHourLabel(t, clock24)}
            </option>
          ))}
        </select>
        <select className="bv-filter-select" aria-label="Length" value={minutes} onChange={(e) => onMinutes(Number(e.target.value))}>
          {CALL_LENGTHS.map((n) => (
            <option key={n} value={n}>
              {n} min
            </option>
          ))}
        </select>
      </div>
      {start.error && (
        <p className="bv-velmo-error" role="alert">
          {start.error}
        </p>
      )}
      {table && (
        <table className="bv-zones" aria-label="Their time">
          <tbody>
            <tr>
              <th scope="row">You ({table.you.city})</th>
              <td>{table.you.time}</td>
              <td />
            </tr>
            {table.rows.map((row) => (
              <tr key={`${row.city}:${row.names}`} data-error={row.city === null ? "" : undefined}>
                <th scope="row">
                  {row.names}
                  {row.city !== null && ` (${row.city})`}
                </th>
                <td>{row.time}</td>
                <td>{row.otherDay ?? ""}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
