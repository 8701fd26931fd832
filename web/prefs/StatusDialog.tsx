import { SmileIcon, XIcon } from "lucide-react";
import { useRef, useState } from "react";
import { EmojiView } from "../conversation/markup/EmojiView";
import { EmojiPicker } from "../conversation/composer/EmojiPicker";
import { useChat } from "../core/useChat";
import { Input, Label } from "../ui/primitives/basic";
import { Button } from "../ui/primitives/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../ui/primitives/dialog";
import { Popover, PopoverContent, PopoverTrigger } from "../ui/primitives/overlays";
import { toast } from "../ui/toast";
import type { StatusPrefs } from "./preferences";
import { CLEAR_AFTER, STATUS_PRESETS, STATUS_TEXT_LIMIT, clearAfterTime, type ClearAfter } from "./status";
import "./status.css";

const FAILED = "Could not set it.";

function clip(text: string): string {
  const points = Array.from(text);
  return points.length > STATUS_TEXT_LIMIT ? points.slice(0, STATUS_TEXT_LIMIT).join("") : text;
}

/** Setting the own custom status: an emoji, a text and when it clears. */
export function StatusDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { state, prefsSaver } = useChat();
  const stored = (state.prefs?.prefs?.status ?? {}) as Partial<StatusPrefs>;
  const [emoji, setEmoji] = useState<string | null>(typeof stored.emoji === "string" && stored.emoji !== "" ? stored.emoji : null);
  const [text, setText] = useState(typeof stored.text === "string" ? stored.text : "");
  const [clearAfter, setClearAfter] = useState<ClearAfter>("today");
  const [picking, setPicking] = useState(false);
  const [saving, setSaving] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const loaded = state.prefs !== null;
  const storedSet = (typeof stored.emoji === "string" && stored.emoji !== "") || (typeof stored.text === "string" && stored.text.trim() !== "");
  const empty = emoji === null && text === "";

  const save = async (status: Pick<StatusPrefs, "emoji" | "text" | "until">, done: string) => {
    setSaving(true);
    const ok = await prefsSaver.set({ status }, FAILED);
    setSaving(false);
    if (!ok) return;
    toast.success(done);
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="bv-status-dialog"
        // The text field takes the focus, not the dialog's first button: typing at once writes the status.
        onOpenAutoFocus={(event) => {
          if (!field.current) return;
          event.preventDefault();
          field.current.focus();
        }}
      >
        <DialogHeader>
          <DialogTitle>Set a status</DialogTitle>
          <DialogDescription>Beside your name, for everybody in {state.workspace.name}.</DialogDescription>
        </DialogHeader>
        {!loaded ? (
          <p className="bv-pref-loading">Loading…</p>
        ) : (
          <>
            <div className="bv-status-field">
              <Popover open={picking} onOpenChange={setPicking}>
                <PopoverTrigger asChild>
                  <Button variant="outline" size="icon" aria-label="Choose emoji">
                    {emoji ? <EmojiView e={emoji} size={20} titled={false} /> : <SmileIcon aria-hidden="true" />}
                  </Button>
                </PopoverTrigger>
                <PopoverContent className="bv-status-picker" align="start">
                  <EmojiPicker
                    onPick={(token) => {
                      setEmoji(token);
                      setPicking(false);
                    }}
                  />
                </PopoverContent>
              </Popover>
              <Input
                ref={field}
                autoFocus
                aria-label="Status"
                placeholder="What's your status?"
                value={text}
                onChange={(e) => setText(clip(e.target.value))}
              />
              {!empty && (
                <Button
                  variant="ghost"
                  size="sm"
                  onClick={() => {
                    setEmoji(null);
                    setText("");
                  }}
                >
                  <XIcon aria-hidden="true" /> Clear
                </Button>
              )}
            </div>
            {empty && (
              <div className="bv-status-presets">
                {STATUS_PRESETS.map((preset) => (
                  <button
                    key={preset.text}
                    type="button"
                    className="bv-status-preset"
                    onClick={() => {
                      setEmoji(preset.emoji);
                      setText(preset.text);
                      setClearAfter(preset.clearAfter);
                    }}
                  >
                    <EmojiView e={preset.emoji} size={18} titled={false} />
                    <span className="bv-status-preset-text">{preset.text}</span>
                    <span className="bv-status-preset-after">{CLEAR_AFTER.find((c) => c.key === preset.clearAfter)?.label}</span>
                  </button>
                ))}
              </div>
            )}
            <div className="bv-status-after">
              <Label htmlFor="bv-status-after">Clear after</Label>
              <select
                id="bv-status-after"
                className="bv-select"
                value={clearAfter}
                onChange={(e) => setClearAfter(e.target.value as ClearAfter)}
              >
                {CLEAR_AFTER.map((c) => (
                  <option key={c.key} value={c.key}>
                    {c.label}
                  </option>
                ))}
              </select>
            </div>
          </>
        )}
        <DialogFooter>
          {storedSet && (
            <Button variant="outline" disabled={saving} onClick={() => void save({ emoji: null, text: "", until: null }, "Status cleared")}>
              Clear status
            </Button>
          )}
          <Button
            disabled={!loaded || saving || (emoji === null && text.trim() === "")}
            onClick={() => void save({ emoji, text: text.trim(), until: clearAfterTime(clearAfter) }, "Status set")}
          >
            Save
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
