// The slash commands that match what was typed after "/", above the composer.
import type { SlashCommand } from "../slashCommands";

export type CommandPopupProps = {
  commands: readonly SlashCommand[];
  /** The highlighted command. */
  active: number;
  onPick(command: SlashCommand): void;
};

export function CommandPopup({ commands, active, onPick }: CommandPopupProps) {
  return (
    <div className="bv-command-popup" role="listbox" aria-label="Commands" data-hud="panel">
      {commands.map((command, i) => (
        <div
          key={command.name}
          role="option"
          aria-selected={i === active}
          data-active={i === active ? "" : undefined}
          className="bv-command-option"
          // Pressing picks, before the field could lose its focus.
          onMouseDown={(event) => {
            event.preventDefault();
            onPick(command);
          }}
        >
          <b className="bv-command-name">/{command.name}</b>
          {command.args && <span className="bv-command-args">{command.args}</span>}
          <span className="bv-command-says">{command.says}</span>
        </div>
      ))}
    </div>
  );
}

/** The answer of the calculation typed before the caret, taken with Tab. */
export function CalculatorPopup({ answer }: { answer: string }) {
  return (
    <div className="bv-calc-popup" role="status" data-hud="panel">
      <span className="bv-calc-answer">= {answer}</span>
      <kbd className="bv-calc-key">Tab</kbd>
    </div>
  );
}
