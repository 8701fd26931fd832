// The building blocks every preferences pane is made of.

import { useId, type ReactNode } from "react";
import { Checkbox, RadioGroup, RadioGroupItem, Switch } from "../ui/primitives/controls";

/** A numbered section head: "01" and the title over a rule. */
export function SectionHead({ n, title }: { n: number; title: string }) {
  return (
    <h3 className="bv-pref-head">
      <span className="bv-section-n">{String(n).padStart(2, "0")}</span>
      <span className="bv-section-title">{title}</span>
      <span className="bv-rule" aria-hidden="true" />
    </h3>
  );
}

export function SectionHint({ children }: { children: ReactNode }) {
  return <p className="bv-pref-hint">{children}</p>;
}

/**
 * A row: the title, an optional hint, and the control on the right. The
 * control gets the id to label it with the title when it has no label.
 */
export function PrefRow({
  title,
  hint,
  disabled,
  children,
}: {
  title: string;
  hint?: ReactNode;
  disabled?: boolean;
  children: (labelId: string) => ReactNode;
}) {
  const id = useId();
  return (
    <div className="bv-pref-row" data-disabled={disabled ? "" : undefined}>
      <div className="bv-pref-row-text">
        <span className="bv-pref-row-title" id={id}>
          {title}
        </span>
        {hint && <span className="bv-pref-row-hint">{hint}</span>}
      </div>
      <div className="bv-pref-row-action">{children(id)}</div>
    </div>
  );
}

/** A row with a switch. */
export function SwitchRow({
  title,
  hint,
  checked,
  onChange,
}: {
  title: string;
  hint?: string;
  checked: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <PrefRow title={title} hint={hint}>
      {(id) => <Switch aria-labelledby={id} checked={checked} onCheckedChange={onChange} />}
    </PrefRow>
  );
}

/** A checkbox with its text beside it. */
export function CheckLine({
  checked,
  onChange,
  hint,
  disabled,
  children,
}: {
  checked: boolean;
  onChange: (on: boolean) => void;
  hint?: string;
  disabled?: boolean;
  children: ReactNode;
}) {
  const id = useId();
  return (
    <div className="bv-pref-check">
      <Checkbox id={id} checked={checked} disabled={disabled} onCheckedChange={(v) => onChange(v === true)} />
      <label htmlFor={id} className="bv-pref-check-text">
        <span>{children}</span>
        {hint && <span className="bv-pref-row-hint">{hint}</span>}
      </label>
    </div>
  );
}

/** A list of radio choices with optional hints. */
export function RadioList<V extends string>({
  label,
  value,
  choices,
  onChange,
}: {
  label: string;
  value: V | undefined;
  choices: ReadonlyArray<{ value: V; label: string; hint?: string }>;
  onChange: (value: V) => void;
}) {
  const base = useId();
  return (
    <RadioGroup className="bv-pref-radios" aria-label={label} value={value ?? ""} onValueChange={(v) => onChange(v as V)}>
      {choices.map((choice) => (
        <div key={choice.value} className="bv-pref-check">
          <RadioGroupItem id={`${base}-${choice.value}`} value={choice.value} />
          <label htmlFor={`${base}-${choice.value}`} className="bv-pref-check-text">
            <span>{choice.label}</span>
            {choice.hint && <span className="bv-pref-row-hint">{choice.hint}</span>}
          </label>
        </div>
      ))}
    </RadioGroup>
  );
}

/** A native select of fixed choices. */
export function ChoiceSelect<V extends string | number>({
  value,
  choices,
  onChange,
  disabled,
  ...aria
}: {
  value: V;
  choices: ReadonlyArray<{ value: V; label: string }>;
  onChange: (value: V) => void;
  disabled?: boolean;
  "aria-label"?: string;
  "aria-labelledby"?: string;
}) {
  return (
    <select
      className="bv-select"
      value={String(value)}
      disabled={disabled}
      onChange={(e) => {
        const picked = choices.find((c) => String(c.value) === e.target.value);
        if (picked) onChange(picked.value);
      }}
      {...aria}
    >
      {choices.map((c) => (
        <option key={String(c.value)} value={String(c.value)}>
          {c.label}
        </option>
      ))}
    </select>
  );
}
