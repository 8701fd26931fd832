// A day and a half hour ahead of now, for reminders and for sending later.
import { CalendarIcon } from "lucide-react";
import { useState } from "react";
import { Button } from "../../ui/primitives/button";
import { Calendar } from "../../ui/primitives/calendar";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../ui/primitives/dialog";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/primitives/overlays";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/primitives/select";
import { pickedTime } from "./pickTime";
import { HALF_HOURS, halfHourLabel, nextHalfHour, startOfToday } from "./time";
import "./pickTime.css";

export type PickTimeDialogProps = {
  open: boolean;
  onOpenChange(open: boolean): void;
  title: string;
  description: string;
  /** The confirm button's label. */
  confirm: string;
  onPick(at: Date): void;
  clock24?: boolean;
};

const DAY_FORMAT = new Intl.DateTimeFormat("en-US", { weekday: "long", month: "long", day: "numeric" });

export function PickTimeDialog(props: PickTimeDialogProps) {
  return (
    <Dialog open={props.open} onOpenChange={props.onOpenChange}>
      {/* Mounted per opening, so every opening starts at the next half hour. */}
      {props.open && <PickTimeForm {...props} />}
    </Dialog>
  );
}

function PickTimeForm({ onOpenChange, title, description, confirm, onPick, clock24 = false }: PickTimeDialogProps) {
  const [start] = useState(nextHalfHour);
  const [day, setDay] = useState<Date | null>(start.day);
  const [time, setTime] = useState(start.time);
  const [calendarOpen, setCalendarOpen] = useState(false);
  // Set when confirming found the minute run out since the last render.
  const [, setRechecked] = useState(0);
  const picked = pickedTime(day, time);

  const confirmPick = () => {
    // The dialog may have stood open past the minute: check again now.
    const now = pickedTime(day, time);
    if (!now.valid || now.at === null) {
      setRechecked((n) => n + 1);
      return;
    }
    onPick(now.at);
    onOpenChange(false);
  };

  return (
    <DialogContent className="bv-pick-time" aria-describedby="bv-pick-time-says">
      <DialogHeader>
        <DialogTitle>{title}</DialogTitle>
        <DialogDescription id="bv-pick-time-says">{description}</DialogDescription>
      </DialogHeader>
      <div className="bv-pick-time-fields">
        <div className="bv-pick-time-field">
          <span className="bv-pick-time-label" id="bv-pick-day">
            Day
          </span>
          <Popover open={calendarOpen} onOpenChange={setCalendarOpen}>
            <PopoverTrigger asChild>
              <Button variant="outline" aria-labelledby="bv-pick-day bv-pick-day-value" className="bv-pick-time-day">
                <CalendarIcon aria-hidden="true" />
                <span id="bv-pick-day-value">{day ? DAY_FORMAT.format(day) : "Choose date"}</span>
              </Button>
            </PopoverTrigger>
            <PopoverContent align="start" className="bv-pick-time-calendar">
              <Calendar
                mode="single"
                selected={day ?? undefined}
                defaultMonth={day ?? undefined}
                disabled={{ before: startOfToday() }}
                onSelect={(chosen) => {
                  setDay(chosen ?? null);
                  setCalendarOpen(false);
                }}
              />
            </PopoverContent>
          </Popover>
        </div>
        <div className="bv-pick-time-field">
          <span className="bv-pick-time-label" id="bv-pick-time">
            Time
          </span>
          <Select value={time} onValueChange={setTime}>
            <SelectTrigger aria-labelledby="bv-pick-time" className="bv-pick-time-select">
              <SelectValue />
            </SelectTrigger>
            <SelectContent position="popper" className="bv-pick-time-list">
              {HALF_HOURS.map((half) => (
                <SelectItem key={half} value={half}>
                  {halfHourLabel(half, clock24)}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
      </div>
      {picked.error && (
        <p className="bv-pick-time-error" role="alert">
          {picked.error}
        </p>
      )}
      <DialogFooter>
        <Button variant="outline" onClick={() => onOpenChange(false)}>
          Cancel
        </Button>
        <Button disabled={!picked.valid} onClick={confirmPick}>
          {confirm}
        </Button>
      </DialogFooter>
    </DialogContent>
  );
}
