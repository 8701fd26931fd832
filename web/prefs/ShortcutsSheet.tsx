import { useId } from "react";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../ui/primitives/dialog";
import { altKey, modKey } from "./platformWords";
import "./prefs.css";

// Keys drawn as one symbol; the mono face lacks them, so they take the text face.
const SYMBOLS = new Set(["⌘", "⌥", "⇧", "↑", "↓", "⌫"]);

type Shortcut = { keys: string[]; does: string };
type Group = { name: string; shortcuts: Shortcut[] };

/** The shortcuts as the sheet lists them; MOD and ALT are this platform's keys. */
export function shortcutGroups(mod: string, alt: string): Group[] {
  return [
    {
      name: "Getting about",
      shortcuts: [
        { keys: [mod, "K"], does: "Jump to a conversation or a person" },
        { keys: [mod, "F"], does: "Search messages" },
        { keys: [alt, "⇧", "↓"], does: "The next conversation with something new" },
        { keys: [alt, "⇧", "↑"], does: "The one before it" },
        { keys: ["Esc"], does: "Mark this conversation read" },
        { keys: [mod, ","], does: "Preferences" },
        { keys: [mod, "/"], does: "These shortcuts" },
      ],
    },
    {
      name: "Writing",
      shortcuts: [
        { keys: ["Enter"], does: "Send (or a new line, as Preferences says)" },
        { keys: ["⇧", "Enter"], does: "A new line" },
        { keys: [mod, "Enter"], does: "Send, always — from a list or a code block too" },
        { keys: ["↑"], does: "Edit your last message (in an empty box)" },
        { keys: [mod, "B"], does: "Bold" },
        { keys: [mod, "I"], does: "Italic" },
        { keys: ["@"], does: "Mention somebody" },
        { keys: ["/"], does: "Commands" },
        { keys: ["```"], does: "A code block" },
        { keys: ["Tab"], does: "Take the answer to a sum (12 * 4 =)" },
      ],
    },
    {
      name: "In a message's ⋯ menu",
      shortcuts: [
        { keys: ["E"], does: "Edit yours" },
        { keys: ["U"], does: "Mark unread from here" },
        { keys: ["A"], does: "Save for later" },
        { keys: ["F"], does: "Forward" },
        { keys: ["L"], does: "Copy its link" },
        { keys: [mod, "C"], does: "Copy its words" },
        { keys: ["M"], does: "Remind me in an hour" },
        { keys: ["P"], does: "Pin or unpin" },
        { keys: ["⌫"], does: "Delete yours" },
      ],
    },
  ];
}

function Section({ group }: { group: Group }) {
  const heading = useId();
  return (
    <section className="bv-shortcuts" aria-labelledby={heading}>
      <h3 id={heading} className="hud-label">
        {group.name}
      </h3>
      <ul className="bv-shortcuts-list">
        {group.shortcuts.map((s) => (
          <li key={s.does} className="bv-shortcut">
            <span className="bv-shortcut-does">{s.does}</span>
            <span className="bv-shortcut-keys">
              {s.keys.map((k, i) => (
                <kbd key={i} className="bv-key" data-kind={SYMBOLS.has(k) ? "symbol" : undefined}>
                  {k}
                </kbd>
              ))}
            </span>
          </li>
        ))}
      </ul>
    </section>
  );
}

/** What the keyboard does in Velmo; it only describes, the shell handles the keys. */
export function ShortcutsSheet({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const mod = modKey();
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="bv-shortcuts-sheet">
        <DialogHeader>
          <DialogTitle>Keyboard shortcuts</DialogTitle>
          <DialogDescription>{`What the keyboard does in Velmo. ${mod}/ opens this from anywhere.`}</DialogDescription>
        </DialogHeader>
        <div className="bv-shortcuts-body">
          {shortcutGroups(mod, altKey()).map((g) => (
            <Section key={g.name} group={g} />
          ))}
        </div>
      </DialogContent>
    </Dialog>
  );
}
