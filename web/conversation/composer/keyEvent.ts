import type { KeyboardEvent } from "react";
import type { RichInputHandle } from "../input/RichInput";
import type { ComposerKeyInput } from "./keys";

/** What a key-down in the field tells the composer's keys: the text, the selection, the key and its modifiers. */
export function keyEventInput(
  event: KeyboardEvent,
  field: Pick<RichInputHandle, "value" | "selectionStart" | "selectionEnd">,
): Omit<ComposerKeyInput, "enterSends" | "listFlag"> {
  return {
    text: field.value,
    start: field.selectionStart,
    end: field.selectionEnd,
    key: event.key,
    shift: event.shiftKey,
    ctrl: event.ctrlKey,
    meta: event.metaKey,
    alt: event.altKey,
    repeat: event.repeat,
    // 229: a key the IME took, in engines that do not flag the composition.
    composing: event.nativeEvent.isComposing || event.keyCode === 229,
  };
}
