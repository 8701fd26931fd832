// The composer's keys as a pure function: the text, the selection, the key
// and its modifiers in; what the composer does out. Checks run in a fixed
// order and the first that acts ends the handling: the command list, the
// offered calculation, the mention list, code fences, list continuation,
// sending, then the plain shortcuts. Anything not taken goes on to the
// field (which inserts "\n" for Enter).
import { continueListPrefix, parseListLine } from "../markup/lists";
import { FENCE, codeBlockAround, inCodeBlock, wrapSelection } from "./edits";

export type ComposerKeyInput = {
  text: string;
  start: number;
  end: number;
  key: string;
  shift?: boolean;
  ctrl?: boolean;
  meta?: boolean;
  alt?: boolean;
  /** A key held down: its repeated key-downs never send. */
  repeat?: boolean;
  composing?: boolean;
  /** The preference messages.enterSends (on unless it is false). */
  enterSends: boolean;
  /** A list button was used since the text was last empty. */
  listFlag: boolean;
  /** The mention list while it shows candidates. */
  mention?: { count: number; index: number } | null;
  /** Whether ArrowUp in an empty composer can edit the user's last message. */
  canEditLast?: boolean;
  /** The command list while it shows commands. */
  commands?: { count: number; index: number } | null;
  /** The caret offset an offered calculation belongs to (only while no mention candidates show). */
  calculationAt?: number | null;
};

export type ComposerKeyAction =
  /** Not taken: the field and the window see the key. */
  | { kind: "pass" }
  /** Taken: the text and selection become these. */
  | { kind: "edit"; text: string; start: number; end: number }
  | { kind: "send" }
  /** Taken, and nothing happens (a held send key). */
  | { kind: "hold" }
  | { kind: "editLast" }
  | { kind: "mentionHighlight"; index: number }
  | { kind: "mentionPick"; index: number }
  /** The list closes; the key goes on (Escape also means something to the window). */
  | { kind: "mentionClose" }
  | { kind: "commandHighlight"; index: number }
  /** Tab fills the command's name; Enter may run it (the composer decides by the command). */
  | { kind: "commandPick"; index: number; byTab: boolean }
  /** Taken, and kept from the window (where Escape marks the conversation read). */
  | { kind: "commandDismiss" }
  | { kind: "calculationAccept" }
  /** The offer goes; Escape is taken and kept from the window, Tab goes on. */
  | { kind: "calculationDrop"; taken: boolean };

const PASS: ComposerKeyAction = { kind: "pass" };

/** Whether the composer cancels the key for this action. */
export function takesKey(action: ComposerKeyAction): boolean {
  if (action.kind === "calculationDrop") return action.taken;
  return action.kind !== "pass" && action.kind !== "mentionClose";
}

/** Whether the key must not reach the window either. */
export function keepsFromWindow(action: ComposerKeyAction): boolean {
  return action.kind === "commandDismiss" || (action.kind === "calculationDrop" && action.taken);
}

function noModifiers(k: ComposerKeyInput): boolean {
  return !k.shift && !k.ctrl && !k.meta && !k.alt;
}

/** Where the arrows move a list's highlight, wrapping at both ends; null for other keys. */
function movedHighlight(key: string, index: number, count: number): number | null {
  if (key === "ArrowDown") return (index + 1) % count;
  if (key === "ArrowUp") return (index - 1 + count) % count;
  return null;
}

function commandKey(k: ComposerKeyInput): ComposerKeyAction | null {
  const c = k.commands;
  if (!c || c.count <= 0 || k.composing) return null;
  const index = Math.min(Math.max(c.index, 0), c.count - 1);
  const moved = movedHighlight(k.key, index, c.count);
  if (moved !== null) return { kind: "commandHighlight", index: moved };
  if (k.key === "Tab") return { kind: "commandPick", index, byTab: true };
  // "/" alone goes on, and Enter sends it as a message.
  if (k.key === "Enter" && !k.shift && k.text.trim().length > 1) return { kind: "commandPick", index, byTab: false };
  if (k.key === "Escape") return { kind: "commandDismiss" };
  return null;
}

function calculationKey(k: ComposerKeyInput): ComposerKeyAction | null {
  const at = k.calculationAt;
  if (at === null || at === undefined || k.composing) return null;
  if (k.key === "Tab" && !k.shift) {
    return k.start === at && k.end === at ? { kind: "calculationAccept" } : { kind: "calculationDrop", taken: false };
  }
  if (k.key === "Escape") return { kind: "calculationDrop", taken: true };
  return null;
}

function mentionKey(k: ComposerKeyInput): ComposerKeyAction | null {
  const m = k.mention;
  // During a composition the arrows and Tab belong to the IME.
  if (!m || m.count <= 0 || k.composing) return null;
  const index = Math.min(Math.max(m.index, 0), m.count - 1);
  const moved = movedHighlight(k.key, index, m.count);
  if (moved !== null) return { kind: "mentionHighlight", index: moved };
  if (k.key === "Enter" || k.key === "Tab") return { kind: "mentionPick", index };
  if (k.key === "Escape") return { kind: "mentionClose" };
  return null;
}

function fenceKey(k: ComposerKeyInput): ComposerKeyAction | null {
  const { text, start, end } = k;
  const caret = end;
  if (k.composing) return null;
  // A third back-quote makes a code block in place of the first two.
  if (k.key === "`" && !k.ctrl && !k.meta && start === end && !inCodeBlock(text, caret) && text.slice(caret - 2, caret) === "``") {
    const at = caret - 2;
    return { kind: "edit", ...codeBlockAround(text.slice(0, at) + text.slice(caret), at, at) };
  }
  if (!noModifiers(k) || !inCodeBlock(text, caret)) return null;
  const close = text.indexOf(FENCE, caret);
  if (close === -1) return null;
  if (k.key === "ArrowDown") {
    // Only from the block's last line: a newline right before the fence does not count.
    const between = text.slice(caret, close);
    if ((between.endsWith("\n") ? between.slice(0, -1) : between).includes("\n")) return null;
    const after = close + FENCE.length;
    const next = text[after] === "\n" ? text : text.slice(0, after) + "\n" + text.slice(after);
    return { kind: "edit", text: next, start: after + 1, end: after + 1 };
  }
  if (k.key === "Backspace" && start === end) {
    const open = text.lastIndexOf(FENCE, caret - FENCE.length);
    if (open === -1 || text.slice(open + FENCE.length, close).trim() !== "") return null;
    const from = text[open - 1] === "\n" ? open - 1 : open;
    return { kind: "edit", text: text.slice(0, from) + text.slice(close + FENCE.length), start: from, end: from };
  }
  return null;
}

function listKey(k: ComposerKeyInput): ComposerKeyAction | null {
  const { text, start, end } = k;
  if (k.key !== "Enter" || !noModifiers(k) || k.composing || start !== end || inCodeBlock(text, start)) return null;
  const lineStart = start === 0 ? 0 : text.lastIndexOf("\n", start - 1) + 1;
  const newline = text.indexOf("\n", start);
  const lineEnd = newline === -1 ? text.length : newline;
  if (start !== lineEnd || (lineStart === 0 && !k.listFlag)) return null;
  const item = parseListLine(text.slice(lineStart, lineEnd));
  if (!item) return null;
  if (item.content.trim() === "") {
    // An empty item ends the list: its marker goes, the empty line stays.
    return { kind: "edit", text: text.slice(0, lineStart) + text.slice(lineEnd), start: lineStart, end: lineStart };
  }
  const inserted = "\n" + continueListPrefix(item);
  const caret = start + inserted.length;
  return { kind: "edit", text: text.slice(0, start) + inserted + text.slice(start), start: caret, end: caret };
}

function sendKey(k: ComposerKeyInput): ComposerKeyAction | null {
  if (k.key !== "Enter" || k.composing) return null;
  const enterSends = k.enterSends && !inCodeBlock(k.text, k.start);
  if (!(k.ctrl || k.meta || (enterSends && !k.shift))) return null;
  return k.repeat ? { kind: "hold" } : { kind: "send" };
}

function shortcutKey(k: ComposerKeyInput): ComposerKeyAction | null {
  if (k.key === "ArrowUp" && k.text === "" && k.canEditLast && noModifiers(k)) return { kind: "editLast" };
  if ((k.ctrl || k.meta) && !k.alt) {
    const key = k.key.toLowerCase();
    if (key === "b") return { kind: "edit", ...wrapSelection(k.text, k.start, k.end, "*") };
    if (key === "i") return { kind: "edit", ...wrapSelection(k.text, k.start, k.end, "_") };
  }
  return null;
}

/** What a key-down in the composer does. */
export function composerKey(k: ComposerKeyInput): ComposerKeyAction {
  return commandKey(k) ?? calculationKey(k) ?? mentionKey(k) ?? fenceKey(k) ?? listKey(k) ?? sendKey(k) ?? shortcutKey(k) ?? PASS;
}
