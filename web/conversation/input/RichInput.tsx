// The composer's text field: an editable element that shows the message's
// markup as it is typed while its value stays the plain text. The field
// rebuilds its elements only when an edit leaves them different from the
// text's own rendering, so plain typing keeps the caret, the IME and undo.
import {
  useImperativeHandle,
  useLayoutEffect,
  useRef,
  type ClipboardEvent as ReactClipboardEvent,
  type KeyboardEvent as ReactKeyboardEvent,
  type Ref,
} from "react";
import { mergeClasses } from "../../ui/classes";
import { isCanonical, positionOfOffset, renderRichText, richText, textOffsetOf } from "./richText";
import "./richInput.css";

export type RichInputHandle = {
  focus(): void;
  /** The current text: the last one the field produced, else the value passed in. */
  readonly value: string;
  /** Text offsets of the selection; the value's length when the selection is not inside the field. */
  readonly selectionStart: number;
  readonly selectionEnd: number;
  /** Focuses, shows the text with a caret at `caret`, and reports it through onChange. */
  replace(text: string, caret: number): void;
  setSelectionRange(start: number, end: number): void;
};

export type RichInputProps = {
  value: string;
  placeholder?: string;
  className?: string;
  onChange(text: string): void;
  /** Sees every key first (but Enter during a composition); cancelling it keeps it from the field. */
  onKeyDown?(event: ReactKeyboardEvent<HTMLDivElement>): void;
  /** Sees every paste first; cancelling it keeps the clipboard's text out. */
  onPaste?(event: ReactClipboardEvent<HTMLDivElement>): void;
  ref?: Ref<RichInputHandle>;
};

type Range2 = { start: number; end: number };

/** The selection's text offsets, or null when either end lies outside the field. */
function readSelection(el: HTMLElement): Range2 | null {
  const sel = el.ownerDocument.defaultView?.getSelection();
  if (!sel || sel.rangeCount === 0) return null;
  const range = sel.getRangeAt(0);
  if (!el.contains(range.startContainer) || !el.contains(range.endContainer)) return null;
  return {
    start: textOffsetOf(el, range.startContainer, range.startOffset),
    end: textOffsetOf(el, range.endContainer, range.endOffset),
  };
}

function select(el: HTMLElement, start: number, end: number): void {
  const sel = el.ownerDocument.defaultView?.getSelection();
  if (!sel) return;
  const a = positionOfOffset(el, start);
  const b = end === start ? a : positionOfOffset(el, end);
  const range = el.ownerDocument.createRange();
  range.setStart(a.node, a.offset);
  range.setEnd(b.node, b.offset);
  sel.removeAllRanges();
  sel.addRange(range);
}

// Clipboards of some systems end lines with "\r\n" or "\r"; the value uses "\n".
function plainLines(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

const LINE_BREAK_INPUTS = new Set(["insertParagraph", "insertLineBreak"]);

export function RichInput({ value, placeholder, className, onChange, onKeyDown, onPaste, ref }: RichInputProps) {
  const field = useRef<HTMLDivElement>(null);
  // The last text the field produced or was given; null before the first.
  const current = useRef<string | null>(null);
  const composing = useRef(false);
  // Handlers change every render; the native listeners read the latest.
  const latest = useRef({ value, onChange });
  latest.current = { value, onChange };

  const textNow = () => current.current ?? latest.current.value;

  const show = (el: HTMLElement, text: string) => {
    renderRichText(el, text);
    current.current = text;
    el.toggleAttribute("data-empty", text === "");
  };

  /** Replaces the selection's text by `inserted`, with the caret after it. */
  const insert = (inserted: string) => {
    const el = field.current;
    if (!el) return;
    const text = textNow();
    const sel = readSelection(el) ?? { start: text.length, end: text.length };
    const start = Math.min(sel.start, sel.end);
    const end = Math.max(sel.start, sel.end);
    const next = text.slice(0, start) + inserted + text.slice(end);
    show(el, next);
    select(el, start + inserted.length, start + inserted.length);
    latest.current.onChange(next);
  };

  /** After an edit by the web view: read the text back, and rebuild only when it drifted. */
  const settle = () => {
    const el = field.current;
    if (!el) return;
    const text = richText(el);
    if (!composing.current && !isCanonical(el, text)) {
      const sel = readSelection(el);
      renderRichText(el, text);
      if (sel) select(el, sel.end, sel.end);
    }
    current.current = text;
    el.toggleAttribute("data-empty", text === "");
    latest.current.onChange(text);
  };
  const settleRef = useRef(settle);
  settleRef.current = settle;
  const insertRef = useRef(insert);
  insertRef.current = insert;

  useImperativeHandle(
    ref,
    (): RichInputHandle => ({
      focus: () => field.current?.focus(),
      get value() {
        return textNow();
      },
      get selectionStart() {
        const el = field.current;
        const sel = el && readSelection(el);
        return sel ? Math.min(sel.start, sel.end) : textNow().length;
      },
      get selectionEnd() {
        const el = field.current;
        const sel = el && readSelection(el);
        return sel ? Math.max(sel.start, sel.end) : textNow().length;
      },
      replace(text, caret) {
        const el = field.current;
        if (!el) return;
        el.focus();
        show(el, text);
        select(el, caret, caret);
        latest.current.onChange(text);
      },
      setSelectionRange(start, end) {
        const el = field.current;
        if (!el) return;
        el.focus();
        select(el, start, end);
      },
    }),
    [],
  );

  // A value from the owner that the field did not produce: show it, caret untouched.
  useLayoutEffect(() => {
    const el = field.current;
    if (el && value !== current.current) show(el, value);
  }, [value]);

  // Native listeners: before-input and composition events have no dependable React form.
  useLayoutEffect(() => {
    const el = field.current;
    if (!el) return;
    el.setAttribute("writingsuggestions", "false");
    const beforeInput = (event: Event) => {
      if (LINE_BREAK_INPUTS.has((event as InputEvent).inputType)) event.preventDefault();
    };
    const input = () => settleRef.current();
    const compositionStart = () => {
      composing.current = true;
    };
    const compositionEnd = () => {
      composing.current = false;
      settleRef.current();
    };
    const drop = (event: DragEvent) => {
      const data = event.dataTransfer;
      // Files belong to the conversation view, which takes the drop.
      if (!data || Array.from(data.types).includes("Files")) return;
      event.preventDefault();
      const text = plainLines(data.getData("text/plain"));
      if (text === "") return;
      placeCaretAt(el, event.clientX, event.clientY);
      insertRef.current(text);
    };
    el.addEventListener("beforeinput", beforeInput);
    el.addEventListener("input", input);
    el.addEventListener("compositionstart", compositionStart);
    el.addEventListener("compositionend", compositionEnd);
    el.addEventListener("drop", drop);
    return () => {
      el.removeEventListener("beforeinput", beforeInput);
      el.removeEventListener("input", input);
      el.removeEventListener("compositionstart", compositionStart);
      el.removeEventListener("compositionend", compositionEnd);
      el.removeEventListener("drop", drop);
    };
  }, []);

  const keyDown = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    const inComposition = composing.current || event.nativeEvent.isComposing || event.keyCode === 229;
    // The Enter that confirms an IME composition is the IME's alone.
    if (event.key === "Enter" && inComposition) return;
    onKeyDown?.(event);
    if (event.defaultPrevented || event.key !== "Enter") return;
    event.preventDefault();
    insert("\n");
  };

  const paste = (event: ReactClipboardEvent<HTMLDivElement>) => {
    onPaste?.(event);
    if (event.defaultPrevented) return;
    // Formatting from other programs never enters: only the plain text.
    event.preventDefault();
    const text = plainLines(event.clipboardData?.getData("text/plain") ?? "");
    if (text !== "") insert(text);
  };

  return (
    <div
      ref={field}
      className={mergeClasses("bv-rich-input", className)}
      contentEditable
      suppressContentEditableWarning
      role="textbox"
      tabIndex={0}
      aria-multiline="true"
      // A placeholder names no field: the name says what it asks for, as the placeholder does.
      aria-label={placeholder}
      aria-placeholder={placeholder}
      data-placeholder={placeholder}
      spellCheck
      autoCorrect="off"
      autoCapitalize="off"
      onKeyDown={keyDown}
      onPaste={paste}
    />
  );
}

/** Moves the caret to a point of the window when that point lies in the field. */
function placeCaretAt(el: HTMLElement, x: number, y: number): void {
  const doc = el.ownerDocument as Document & { caretRangeFromPoint?(x: number, y: number): Range | null };
  const range = doc.caretRangeFromPoint?.(x, y);
  if (!range || !el.contains(range.startContainer)) return;
  const sel = doc.defaultView?.getSelection();
  sel?.removeAllRanges();
  sel?.addRange(range);
}
