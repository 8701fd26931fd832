import { describe, expect, it } from "vitest";
import { composerKey, keepsFromWindow, takesKey, type ComposerKeyAction, type ComposerKeyInput } from "./keys";
import { parseMarked, writeMarked } from "./testing/marked";

function shown(action: ComposerKeyAction): string {
  return action.kind === "edit" ? writeMarked(action) : action.kind;
}

type Mods = Partial<Pick<ComposerKeyInput, "shift" | "ctrl" | "meta" | "alt" | "repeat" | "composing">>;

function press(marked: string, key: string, mods: Mods = {}, more: Partial<ComposerKeyInput> = {}): string {
  return shown(composerKey({ ...parseMarked(marked), key, enterSends: true, listFlag: false, ...mods, ...more }));
}

describe("composer keys: sending", () => {
  it.each<[string, string, Mods, boolean, string]>([
    ["Enter sends", "hello|", {}, true, "send"],
    ["Shift+Enter goes to the field", "hello|", { shift: true }, true, "pass"],
    ["Ctrl+Enter sends", "hello|", { ctrl: true }, true, "send"],
    ["Cmd+Enter sends", "hello|", { meta: true }, true, "send"],
    ["enter-sends off: Enter goes to the field", "hello|", {}, false, "pass"],
    ["enter-sends off: Ctrl+Enter sends", "hello|", { ctrl: true }, false, "send"],
    ["enter-sends off: Cmd+Enter sends", "hello|", { meta: true }, false, "send"],
    ["inside a code block Enter makes a line", "```\nx|\n```", {}, true, "pass"],
    ["inside a code block Ctrl+Enter still sends", "```\nx|\n```", { ctrl: true }, true, "send"],
    ["after a closed block Enter sends", "```\nx\n```\n|", {}, true, "send"],
    ["a fence inside a line opens no block", "see ```x|", {}, true, "send"],
    ["a held Enter never sends again", "hello|", { repeat: true }, true, "hold"],
    ["a held Ctrl+Enter neither", "hello|", { ctrl: true, repeat: true }, true, "hold"],
    ["a held Shift+Enter still makes lines", "hello|", { shift: true, repeat: true }, true, "pass"],
    ["Enter during a composition is not the composer's", "hello|", { composing: true }, true, "pass"],
  ])("%s", (_, marked, mods, enterSends, expected) => {
    expect(press(marked, "Enter", mods, { enterSends })).toBe(expected);
  });
});

describe("composer keys: lists", () => {
  it.each<[string, string, Mods, Partial<ComposerKeyInput>, string]>([
    ["continues a bullet on a later line", "intro\n- item|", {}, {}, "intro\n- item\n- |"],
    ["also when enter-sends is off", "intro\n- item|", {}, { enterSends: false }, "intro\n- item\n- |"],
    ["continues a number", "intro\n9. nine|", {}, {}, "intro\n9. nine\n10. |"],
    ["keeps the indent and the bullet", "x\n  * deep|", {}, {}, "x\n  * deep\n  * |"],
    ["an empty item ends the list", "x\n- a\n- |", {}, {}, "x\n- a\n|"],
    ["a blank item too", "x\n- a\n-    |", {}, {}, "x\n- a\n|"],
    ["the first line sends without the list flag", "- item|", {}, {}, "send"],
    ["the first line continues with it", "- item|", {}, { listFlag: true }, "- item\n- |"],
    ["the first line makes a plain line with enter-sends off", "- item|", {}, { enterSends: false }, "pass"],
    ["only at the line's end", "x\n- it|em", {}, {}, "send"],
    ["not with a selection", "x\n- |item|", {}, {}, "send"],
    ["Ctrl+Enter still sends", "x\n- item|", { ctrl: true }, {}, "send"],
    ["Shift+Enter makes a plain line", "x\n- item|", { shift: true }, {}, "pass"],
    ["not inside a code block", "```\n- item|", {}, {}, "pass"],
    ["four digits are no number", "x\n1234. item|", {}, {}, "send"],
  ])("%s", (_, marked, mods, more, expected) => {
    expect(press(marked, "Enter", mods, more)).toBe(expected);
  });

  it("walks the whole edge case: continue, end the list, then send", () => {
    let marked = "Plan\n- item|";
    for (const expected of ["Plan\n- item\n- |", "Plan\n- item\n|", "send"]) {
      const next = press(marked, "Enter");
      expect(next).toBe(expected);
      marked = next;
    }
  });
});

describe("composer keys: code fences", () => {
  it.each<[string, string, string, Mods, string]>([
    ["a third back-quote makes a block", "``|", "`", {}, "```\n|\n```"],
    ["on its own lines after text", "see ``|", "`", {}, "see\n```\n|\n```"],
    ["before text that follows", "a\n``|b", "`", {}, "a\n```\n|\n```\nb"],
    ["not with one back-quote before", "`|", "`", {}, "pass"],
    ["not inside a block", "```\n``|", "`", {}, "pass"],
    ["not with a selection", "``|x|", "`", {}, "pass"],
    ["not while composing", "``|", "`", { composing: true }, "pass"],
    ["ArrowDown leaves the block from its last line", "```\nab|\n```", "ArrowDown", {}, "```\nab\n```\n|"],
    ["ArrowDown goes to the line already after it", "```\nab|\n```\nnext", "ArrowDown", {}, "```\nab\n```\n|next"],
    ["ArrowDown from the block's middle moves normally", "```\na|\nb\n```", "ArrowDown", {}, "pass"],
    ["Shift+ArrowDown selects normally", "```\nab|\n```", "ArrowDown", { shift: true }, "pass"],
    ["ArrowDown outside a block moves normally", "ab|", "ArrowDown", {}, "pass"],
    ["Backspace removes an empty block", "x\n```\n|\n```", "Backspace", {}, "x|"],
    ["and a block of spaces at the start", "```\n  |  \n```\ny", "Backspace", {}, "|\ny"],
    ["Backspace in a block with code deletes normally", "```\nab|\n```", "Backspace", {}, "pass"],
    ["Ctrl+Backspace deletes normally", "```\n|\n```", "Backspace", { ctrl: true }, "pass"],
    ["Backspace in an unclosed block deletes normally", "```\n|", "Backspace", {}, "pass"],
  ])("%s", (_, marked, key, mods, expected) => {
    expect(press(marked, key, mods)).toBe(expected);
  });
});

describe("composer keys: mentions first", () => {
  const mention = (count: number, index: number) => ({ mention: { count, index } });
  it.each<[string, string, Mods, Partial<ComposerKeyInput>, ComposerKeyAction]>([
    ["ArrowDown moves the highlight", "ArrowDown", {}, mention(3, 0), { kind: "mentionHighlight", index: 1 }],
    ["and wraps", "ArrowDown", {}, mention(3, 2), { kind: "mentionHighlight", index: 0 }],
    ["ArrowUp wraps up", "ArrowUp", {}, mention(3, 0), { kind: "mentionHighlight", index: 2 }],
    ["Enter picks", "Enter", {}, mention(3, 1), { kind: "mentionPick", index: 1 }],
    ["even with Ctrl held", "Enter", { ctrl: true }, mention(3, 1), { kind: "mentionPick", index: 1 }],
    ["Tab picks", "Tab", {}, mention(2, 1), { kind: "mentionPick", index: 1 }],
    ["a stale highlight picks the last", "Tab", {}, mention(2, 5), { kind: "mentionPick", index: 1 }],
    ["Escape closes", "Escape", {}, mention(2, 0), { kind: "mentionClose" }],
    ["no candidates: Enter sends", "Enter", {}, mention(0, 0), { kind: "send" }],
    ["the IME keeps its arrows", "ArrowDown", { composing: true }, mention(3, 0), { kind: "pass" }],
  ])("%s", (_, key, mods, more, expected) => {
    expect(composerKey({ ...parseMarked("@an|"), key, enterSends: true, listFlag: false, ...mods, ...more })).toEqual(expected);
  });

  it("passes Escape on to the window", () => {
    expect(takesKey({ kind: "mentionClose" })).toBe(false);
    expect(takesKey({ kind: "pass" })).toBe(false);
    expect(takesKey({ kind: "hold" })).toBe(true);
    expect(takesKey({ kind: "mentionPick", index: 0 })).toBe(true);
  });
});

describe("composer keys: the command list first", () => {
  const commands = (count: number, index: number) => ({ commands: { count, index } });
  it.each<[string, string, string, Mods, Partial<ComposerKeyInput>, ComposerKeyAction]>([
    ["ArrowDown moves the highlight", "/m|", "ArrowDown", {}, commands(3, 0), { kind: "commandHighlight", index: 1 }],
    ["and wraps", "/m|", "ArrowDown", {}, commands(3, 2), { kind: "commandHighlight", index: 0 }],
    ["ArrowUp wraps up", "/m|", "ArrowUp", {}, commands(3, 0), { kind: "commandHighlight", index: 2 }],
    ["Tab picks by Tab", "/mu|", "Tab", {}, commands(2, 1), { kind: "commandPick", index: 1, byTab: true }],
    ["Tab picks after the slash alone", "/|", "Tab", {}, commands(13, 0), { kind: "commandPick", index: 0, byTab: true }],
    ["Enter picks after a letter", "/mute|", "Enter", {}, commands(1, 0), { kind: "commandPick", index: 0, byTab: false }],
    ["a stale highlight picks the last", "/mu|", "Enter", {}, commands(2, 7), { kind: "commandPick", index: 1, byTab: false }],
    ["Enter after the slash alone sends it", "/|", "Enter", {}, commands(13, 0), { kind: "send" }],
    ["Shift+Enter goes to the field", "/mu|", "Enter", { shift: true }, commands(2, 0), { kind: "pass" }],
    ["Escape dismisses", "/mu|", "Escape", {}, commands(2, 0), { kind: "commandDismiss" }],
    ["the IME keeps its keys", "/mu|", "Enter", { composing: true }, commands(2, 0), { kind: "pass" }],
    ["an empty list takes nothing", "/zz|", "Enter", {}, commands(0, 0), { kind: "send" }],
    ["before a mention list", "/m|", "Tab", {}, { ...commands(1, 0), mention: { count: 2, index: 0 } }, { kind: "commandPick", index: 0, byTab: true }],
  ])("%s", (_, marked, key, mods, more, expected) => {
    expect(composerKey({ ...parseMarked(marked), key, enterSends: true, listFlag: false, ...mods, ...more })).toEqual(expected);
  });
});

describe("composer keys: an offered calculation", () => {
  it.each<[string, string, string, Mods, Partial<ComposerKeyInput>, ComposerKeyAction]>([
    ["Tab at its offset accepts", "3 * 4 =|", "Tab", {}, { calculationAt: 7 }, { kind: "calculationAccept" }],
    ["Tab elsewhere drops it and goes on", "3 * 4 =| x", "Tab", {}, { calculationAt: 9 }, { kind: "calculationDrop", taken: false }],
    ["Tab with a selection drops it", "3 * |4 =|", "Tab", {}, { calculationAt: 7 }, { kind: "calculationDrop", taken: false }],
    ["Shift+Tab is not the offer's", "3 * 4 =|", "Tab", { shift: true }, { calculationAt: 7 }, { kind: "pass" }],
    ["Escape drops it", "3 * 4 =|", "Escape", {}, { calculationAt: 7 }, { kind: "calculationDrop", taken: true }],
    ["Enter still sends", "3 * 4 =|", "Enter", {}, { calculationAt: 7 }, { kind: "send" }],
    ["not during a composition", "3 * 4 =|", "Tab", { composing: true }, { calculationAt: 7 }, { kind: "pass" }],
    ["no offer: Tab goes on", "3 * 4 =|", "Tab", {}, { calculationAt: null }, { kind: "pass" }],
  ])("%s", (_, marked, key, mods, more, expected) => {
    expect(composerKey({ ...parseMarked(marked), key, enterSends: true, listFlag: false, ...mods, ...more })).toEqual(expected);
  });

  it("keeps Escape from the window only when it dismissed something of the composer's own", () => {
    expect(keepsFromWindow({ kind: "commandDismiss" })).toBe(true);
    expect(keepsFromWindow({ kind: "calculationDrop", taken: true })).toBe(true);
    expect(takesKey({ kind: "calculationDrop", taken: false })).toBe(false);
    expect(keepsFromWindow({ kind: "calculationDrop", taken: false })).toBe(false);
    expect(keepsFromWindow({ kind: "mentionClose" })).toBe(false);
  });
});

describe("composer keys: shortcuts", () => {
  it.each<[string, string, string, Mods, Partial<ComposerKeyInput>, string]>([
    ["Ctrl+B wraps the selection in *", "a |bold| b", "b", { ctrl: true }, {}, "a *|bold|* b"],
    ["Cmd+B too", "a |bold| b", "b", { meta: true }, {}, "a *|bold|* b"],
    ["Ctrl+I wraps in _", "a |it| b", "i", { ctrl: true }, {}, "a _|it|_ b"],
    ["with Caps Lock", "|x|", "I", { ctrl: true }, {}, "_|x|_"],
    ["around the caret", "a|", "b", { ctrl: true }, {}, "a*|*"],
    ["B alone types", "a|", "b", {}, {}, "pass"],
    ["ArrowUp in an empty composer edits the last message", "|", "ArrowUp", {}, { canEditLast: true }, "editLast"],
    ["not without one to edit", "|", "ArrowUp", {}, {}, "pass"],
    ["not with text", "x|", "ArrowUp", {}, { canEditLast: true }, "pass"],
    ["other keys go to the field", "x|", "a", {}, {}, "pass"],
  ])("%s", (_, marked, key, mods, more, expected) => {
    expect(press(marked, key, mods, more)).toBe(expected);
  });
});
