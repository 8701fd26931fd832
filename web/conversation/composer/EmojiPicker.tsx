// The custom emoji to pick from, in their groups or filtered by a search.
// Used by the composer, reactions and the status dialog.
import { useState } from "react";
import { BrandEmoji } from "../../ui/brand/BrandEmoji";
import { CUSTOM_EMOJI, EMOJI_GROUPS, EMOJI_LABELS, emojiToken, type EmojiGroup } from "../../ui/brand/emoji";
import { Input } from "../../ui/primitives/basic";
import "./composer.css";

export const PICKER_EMOJI_SIZE = 30;

/** A search as typed: any case, with or without colons and the "bv-" prefix. */
export function emojiQuery(typed: string): string {
  return typed.toLowerCase().replaceAll(":", "").trim().replace(/^bv-/, "").trim();
}

/** The groups to show: all of them without a query, else one unnamed group of the matches. */
export function emojiGroups(query: string): readonly EmojiGroup[] {
  if (query === "") return EMOJI_GROUPS;
  const names = CUSTOM_EMOJI.filter((name) => name.includes(query) || EMOJI_LABELS[name].toLowerCase().includes(query));
  return names.length === 0 ? [] : [{ title: "", names }];
}

export function EmojiPicker({ onPick }: { onPick(token: string): void }) {
  const [typed, setTyped] = useState("");
  const groups = emojiGroups(emojiQuery(typed));
  return (
    <div className="bv-emoji-picker">
      <Input
        className="bv-emoji-search"
        type="search"
        placeholder="Search emoji"
        aria-label="Search emoji"
        autoFocus
        value={typed}
        onChange={(event) => setTyped(event.target.value)}
      />
      <div className="bv-emoji-scroll">
        {groups.length === 0 && <p className="bv-emoji-none">No emoji found</p>}
        {groups.map((group) => (
          <section key={group.title || "found"} className="bv-emoji-group" aria-label={group.title || undefined}>
            {group.title && <h3 className="bv-emoji-group-title">{group.title}</h3>}
            <div className="bv-emoji-grid">
              {group.names.map((name) => (
                <button
                  key={name}
                  type="button"
                  className="bv-emoji-pick"
                  title={emojiToken(name) + " " + EMOJI_LABELS[name]}
                  onClick={() => onPick(emojiToken(name))}
                >
                  <BrandEmoji name={name} size={PICKER_EMOJI_SIZE} play="visible" titled={false} />
                </button>
              ))}
            </div>
          </section>
        ))}
      </div>
    </div>
  );
}
