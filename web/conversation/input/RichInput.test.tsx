import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createRef, type KeyboardEvent } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { RichInput, type RichInputHandle } from "./RichInput";
import { textOffsetOf } from "./richText";

afterEach(cleanup);

function setup(value = "", props: Partial<Parameters<typeof RichInput>[0]> = {}) {
  const handle = createRef<RichInputHandle>();
  const onChange = vi.fn();
  const view = render(<RichInput ref={handle} value={value} placeholder="Message #general" onChange={onChange} {...props} />);
  const field = view.container.querySelector<HTMLDivElement>(".bv-rich-input")!;
  return { handle, onChange, field, view };
}

function caret(node: Node, offset: number): void {
  const range = document.createRange();
  range.setStart(node, offset);
  range.collapse(true);
  const sel = window.getSelection()!;
  sel.removeAllRanges();
  sel.addRange(range);
}

/** The caret's text offset in the field. */
function caretOffset(field: HTMLElement): number {
  const sel = window.getSelection()!;
  expect(sel.isCollapsed).toBe(true);
  return textOffsetOf(field, sel.anchorNode!, sel.anchorOffset);
}

/** As the web view types: a character into a text node, the caret after it, then input. */
function typeInto(field: HTMLElement, node: Text, offset: number, chars: string): void {
  node.insertData(offset, chars);
  caret(node, offset + chars.length);
  fireEvent.input(field);
}

function inputEvent(type: string, init: InputEventInit): InputEvent {
  return new InputEvent(type, { bubbles: true, cancelable: true, ...init });
}

describe("RichInput attributes", () => {
  it("is a multi-line text box named and filled in as its placeholder says, spell-checked, without corrections", () => {
    const { field } = setup("", { className: "bv-composer-input" });
    expect(screen.getByRole("textbox", { name: "Message #general" })).toBe(field);
    expect(field.getAttribute("role")).toBe("textbox");
    expect(field.getAttribute("aria-multiline")).toBe("true");
    expect(field.getAttribute("aria-placeholder")).toBe("Message #general");
    expect(field.dataset.placeholder).toBe("Message #general");
    expect(field.hasAttribute("data-empty")).toBe(true);
    expect(field.getAttribute("contenteditable")).toBe("true");
    expect(field.getAttribute("spellcheck")).toBe("true");
    expect(field.getAttribute("autocorrect")).toBe("off");
    expect(field.getAttribute("autocapitalize")).toBe("off");
    expect(field.getAttribute("writingsuggestions")).toBe("false");
    expect(field.className).toBe("bv-rich-input bv-composer-input");
  });

  it("renders the value it is given, and data-empty follows the text", () => {
    const { field, onChange } = setup("*hi* :bv-fire:");
    expect(field.querySelector("[data-fmt=b]")?.textContent).toBe("*hi*");
    expect(field.querySelector("img")?.dataset.code).toBe(":bv-fire:");
    expect(field.hasAttribute("data-empty")).toBe(false);
    field.replaceChildren();
    fireEvent.input(field);
    expect(onChange).toHaveBeenLastCalledWith("");
    expect(field.hasAttribute("data-empty")).toBe(true);
  });
});

describe("RichInput handle", () => {
  it("gives the value passed in before the field produced any", () => {
    const { handle } = setup("draft");
    expect(handle.current!.value).toBe("draft");
  });

  it("replace renders, focuses, puts the caret and reports the text", () => {
    const { handle, field, onChange } = setup("old");
    act(() => handle.current!.replace("new *text* here", 10));
    expect(document.activeElement).toBe(field);
    expect(field.querySelector("[data-fmt=b]")).not.toBeNull();
    expect(handle.current!.value).toBe("new *text* here");
    expect(onChange).toHaveBeenCalledWith("new *text* here");
    expect([handle.current!.selectionStart, handle.current!.selectionEnd]).toEqual([10, 10]);
    expect(caretOffset(field)).toBe(10);
  });

  it("setSelectionRange selects text offsets across runs and pictures", () => {
    const { handle, field } = setup("a *b* :bv-fire: c");
    act(() => handle.current!.setSelectionRange(2, 16));
    expect(document.activeElement).toBe(field);
    expect([handle.current!.selectionStart, handle.current!.selectionEnd]).toEqual([2, 16]);
  });

  it("reads a selection outside the field, or half outside, as a caret at the end", () => {
    const { handle } = setup("four");
    const outside = document.body.appendChild(document.createElement("p"));
    outside.textContent = "elsewhere";
    caret(outside.firstChild!, 2);
    expect([handle.current!.selectionStart, handle.current!.selectionEnd]).toEqual([4, 4]);
    window.getSelection()!.removeAllRanges();
    expect(handle.current!.selectionStart).toBe(4);
    outside.remove();
  });
});

describe("RichInput typing", () => {
  it("leaves plain typing alone: the same nodes, the caret where the web view put it", () => {
    const { field, onChange, handle } = setup("hello");
    const node = field.firstChild as Text;
    typeInto(field, node, 5, "!");
    expect(onChange).toHaveBeenLastCalledWith("hello!");
    expect(field.firstChild).toBe(node);
    expect(handle.current!.value).toBe("hello!");
    expect(caretOffset(field)).toBe(6);
  });

  it("formats a run as its closing mark is typed and keeps the caret", () => {
    const { field, onChange } = setup("say *bold now");
    typeInto(field, field.firstChild as Text, 9, "*");
    expect(onChange).toHaveBeenLastCalledWith("say *bold* now");
    expect(field.querySelector("[data-fmt=b]")?.textContent).toBe("*bold*");
    expect(caretOffset(field)).toBe(10);
  });

  it("turns a run back into text when one of its marks is deleted, caret kept", () => {
    const { field, onChange } = setup("say *bold* now");
    const closing = field.querySelectorAll("[data-mark]")[1].firstChild as Text;
    closing.deleteData(0, 1);
    caret(closing, 0);
    fireEvent.input(field);
    expect(onChange).toHaveBeenLastCalledWith("say *bold now");
    expect(field.querySelector("[data-fmt]")).toBeNull();
    expect(caretOffset(field)).toBe(9);
  });

  it("shows a completed token as its picture, with the caret after it", () => {
    const { field, onChange } = setup("hi :bv-fire");
    typeInto(field, field.firstChild as Text, 11, ":");
    expect(onChange).toHaveBeenLastCalledWith("hi :bv-fire:");
    const img = field.querySelector("img")!;
    expect(img.dataset.code).toBe(":bv-fire:");
    expect(caretOffset(field)).toBe(12);
    const sel = window.getSelection()!;
    expect(sel.anchorNode!.childNodes[sel.anchorOffset - 1]).toBe(img);
  });

  it("loses the whole token with its picture", () => {
    const { field, onChange } = setup("hi :bv-fire: there");
    const img = field.querySelector("img")!;
    const after = img.nextSibling as Text;
    img.remove();
    caret(after, 0);
    fireEvent.input(field);
    expect(onChange).toHaveBeenLastCalledWith("hi  there");
    expect(field.querySelector("img")).toBeNull();
  });

  it("reads the break the web view leaves after deleting everything as an empty field", () => {
    const { field, onChange } = setup("abc");
    field.replaceChildren(document.createElement("br"));
    caret(field, 0);
    fireEvent.input(field);
    expect(onChange).toHaveBeenLastCalledWith("");
    expect(field.childNodes).toHaveLength(0);
    expect(field.hasAttribute("data-empty")).toBe(true);
  });

  it("keeps an unknown token as text", () => {
    const { field } = setup("x :bv-nosuch");
    typeInto(field, field.firstChild as Text, 12, ":");
    expect(field.querySelector("img")).toBeNull();
    expect(field.textContent).toBe("x :bv-nosuch:");
  });

  it("rebuilds what the web view left behind, with the text it holds", () => {
    const { field, onChange } = setup("ab");
    const block = field.appendChild(document.createElement("div"));
    block.textContent = "cd";
    caret(block.firstChild!, 1);
    fireEvent.input(field);
    expect(onChange).toHaveBeenLastCalledWith("ab\ncd");
    expect(field.querySelector("div")).toBeNull();
    expect(caretOffset(field)).toBe(4);
  });

  it("never turns typed tags into elements", () => {
    const { field, onChange } = setup("");
    field.append("<b>x</b><img src=x onerror=alert(1)>");
    caret(field.firstChild!, 5);
    fireEvent.input(field);
    expect(onChange).toHaveBeenLastCalledWith("<b>x</b><img src=x onerror=alert(1)>");
    expect(field.querySelector("b, img")).toBeNull();
  });
});

describe("RichInput line breaks and keys", () => {
  it("cancels the web view's own paragraph and line-break inputs, and nothing else", () => {
    const { field } = setup("x");
    for (const inputType of ["insertParagraph", "insertLineBreak"]) {
      const event = inputEvent("beforeinput", { inputType });
      field.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
    }
    const typed = inputEvent("beforeinput", { inputType: "insertText", data: "a" });
    field.dispatchEvent(typed);
    expect(typed.defaultPrevented).toBe(false);
  });

  it("inserts a newline for an Enter the owner left, with the tail break and the caret on the new line", () => {
    const onKeyDown = vi.fn();
    const { field, onChange, handle } = setup("ab", { onKeyDown });
    caret(field.firstChild!, 2);
    fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
    expect(onKeyDown).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenLastCalledWith("ab\n");
    expect(field.lastElementChild?.hasAttribute("data-tail")).toBe(true);
    expect(handle.current!.selectionStart).toBe(3);
  });

  it("inserts nothing for an Enter the owner took", () => {
    const onKeyDown = vi.fn((e: KeyboardEvent) => e.preventDefault());
    const { field, onChange } = setup("ab", { onKeyDown });
    caret(field.firstChild!, 2);
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onKeyDown).toHaveBeenCalledTimes(1);
    expect(onChange).not.toHaveBeenCalled();
  });

  it("replaces a selection with the newline", () => {
    const { field, onChange, handle } = setup("abcd");
    act(() => handle.current!.setSelectionRange(1, 3));
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onChange).toHaveBeenLastCalledWith("a\nd");
    expect(handle.current!.selectionStart).toBe(2);
  });

  it("passes other keys to the owner and leaves them to the web view", () => {
    const onKeyDown = vi.fn();
    const { field, onChange } = setup("ab", { onKeyDown });
    const notCancelled = fireEvent.keyDown(field, { key: "a" });
    expect(notCancelled).toBe(true);
    expect(onKeyDown).toHaveBeenCalledTimes(1);
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe("RichInput during an IME composition", () => {
  it("leaves the field as the web view made it, and settles when the composition ends", () => {
    const onKeyDown = vi.fn();
    const { field, onChange } = setup("*ab", { onKeyDown });
    const node = field.firstChild as Text;
    fireEvent.compositionStart(field);
    node.insertData(3, "*");
    caret(node, 4);
    fireEvent.input(field, { isComposing: true });
    // The text is reported, the elements stay.
    expect(onChange).toHaveBeenLastCalledWith("*ab*");
    expect(field.firstChild).toBe(node);
    expect(field.querySelector("[data-fmt]")).toBeNull();
    // The Enter that confirms the composition is the IME's: the owner never sees it.
    fireEvent.keyDown(field, { key: "Enter", isComposing: true });
    fireEvent.keyDown(field, { key: "Enter", keyCode: 229 });
    expect(onKeyDown).not.toHaveBeenCalled();
    expect(onChange).toHaveBeenCalledTimes(1);
    fireEvent.compositionEnd(field);
    expect(field.querySelector("[data-fmt=b]")?.textContent).toBe("*ab*");
    expect(caretOffset(field)).toBe(4);
    expect(onChange).toHaveBeenLastCalledWith("*ab*");
  });

  it("still passes keys other than Enter to the owner while composing", () => {
    const onKeyDown = vi.fn();
    const { field } = setup("", { onKeyDown });
    fireEvent.compositionStart(field);
    fireEvent.keyDown(field, { key: "ArrowDown", isComposing: true });
    expect(onKeyDown).toHaveBeenCalledTimes(1);
  });
});

/** A paste event with a clipboard of the given kinds. */
function paste(field: HTMLElement, data: Record<string, string>, files: File[] = []) {
  return fireEvent.paste(field, {
    clipboardData: {
      types: [...Object.keys(data), ...(files.length ? ["Files"] : [])],
      files,
      getData: (type: string) => data[type] ?? "",
    },
  });
}

describe("RichInput paste and drop", () => {
  it("pastes only the plain text of formatted content, at the selection", () => {
    const { field, onChange, handle } = setup("ab");
    act(() => handle.current!.setSelectionRange(1, 1));
    const notCancelled = paste(field, { "text/html": "<b>Bold</b> <a href='x'>link</a>", "text/plain": "Bold *x*\r\nlink" });
    expect(notCancelled).toBe(false);
    expect(onChange).toHaveBeenLastCalledWith("aBold *x*\nlinkb");
    expect(field.querySelector("a")).toBeNull();
    expect(field.querySelector("[data-fmt=b]")?.textContent).toBe("*x*");
    expect(handle.current!.selectionStart).toBe(14);
  });

  it("lets the owner take a paste first", () => {
    const onPaste = vi.fn((e: { preventDefault(): void }) => e.preventDefault());
    const { field, onChange } = setup("ab", { onPaste });
    paste(field, { "text/plain": "text" }, [new File(["x"], "a.png", { type: "image/png" })]);
    expect(onPaste).toHaveBeenCalledTimes(1);
    expect(onChange).not.toHaveBeenCalled();
  });

  it("inserts nothing for a paste without text", () => {
    const { field, onChange } = setup("ab");
    expect(paste(field, {}, [new File(["x"], "a.png")])).toBe(false);
    expect(onChange).not.toHaveBeenCalled();
  });

  function drop(field: HTMLElement, types: string[], text: string): Event {
    const event = new Event("drop", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "dataTransfer", { value: { types, getData: () => text } });
    field.dispatchEvent(event);
    return event;
  }

  it("leaves a drop of files to the conversation view", () => {
    const { field, onChange } = setup("ab");
    expect(drop(field, ["Files"], "").defaultPrevented).toBe(false);
    expect(onChange).not.toHaveBeenCalled();
  });

  it("takes other drops as plain text", () => {
    const { field, onChange, handle } = setup("ab");
    act(() => handle.current!.setSelectionRange(2, 2));
    const event = drop(field, ["text/html", "text/plain"], " *dropped*");
    expect(event.defaultPrevented).toBe(true);
    expect(onChange).toHaveBeenLastCalledWith("ab *dropped*");
    expect(field.querySelector("[data-fmt=b]")).not.toBeNull();
  });
});

describe("RichInput and its owner's value", () => {
  it("shows a new value from the owner without reporting it back", () => {
    const { field, onChange, view, handle } = setup("first");
    view.rerender(<RichInput ref={handle} value="*second*" onChange={onChange} />);
    expect(field.querySelector("[data-fmt=b]")?.textContent).toBe("*second*");
    expect(handle.current!.value).toBe("*second*");
    expect(onChange).not.toHaveBeenCalled();
  });

  it("does not rebuild when the owner passes back the text the field produced", () => {
    const { field, onChange, view, handle } = setup("ab");
    typeInto(field, field.firstChild as Text, 2, "c");
    const node = field.firstChild;
    view.rerender(<RichInput ref={handle} value="abc" onChange={onChange} />);
    expect(field.firstChild).toBe(node);
  });
});
