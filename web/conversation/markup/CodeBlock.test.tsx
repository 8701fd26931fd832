import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../../ui/toast", () => ({ toast: { error: vi.fn() } }));

import { toast } from "../../ui/toast";
import { CodeBlock, COPIED_MS } from "./CodeBlock";

const writeText = vi.fn<(text: string) => Promise<void>>();

beforeEach(() => {
  vi.useFakeTimers();
  writeText.mockReset().mockResolvedValue(undefined);
  vi.mocked(toast.error).mockClear();
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function mount(onOuterClick = vi.fn(), onOuterKey = vi.fn()) {
  const { container } = render(
    <div onClick={onOuterClick} onKeyDown={onOuterKey}>
      <CodeBlock code={"let a = 1;\nlet b = '<b>';"} />
    </div>,
  );
  return { pre: container.querySelector(".bv-pre-wrap > pre.bv-pre")!, button: container.querySelector(".bv-pre-copy")! };
}

describe("CodeBlock", () => {
  it("shows the code as text with a focusable copy button", () => {
    const { pre, button } = mount();
    expect(pre.textContent).toBe("let a = 1;\nlet b = '<b>';");
    expect(button.getAttribute("role")).toBe("button");
    expect(button.getAttribute("tabindex")).toBe("0");
    expect(button.getAttribute("aria-label")).toBe("Copy code");
  });

  it.each([
    ["a click", (b: Element) => fireEvent.click(b)],
    ["Enter", (b: Element) => fireEvent.keyDown(b, { key: "Enter" })],
    ["Space", (b: Element) => fireEvent.keyDown(b, { key: " " })],
  ])("copies on %s, keeps the event to itself and shows it for 1,200 ms", async (_how, press) => {
    const outerClick = vi.fn();
    const outerKey = vi.fn();
    const { button } = mount(outerClick, outerKey);
    await act(async () => {
      press(button);
    });
    expect(writeText).toHaveBeenCalledWith("let a = 1;\nlet b = '<b>';");
    expect(outerClick).not.toHaveBeenCalled();
    expect(outerKey).not.toHaveBeenCalled();
    expect(button.hasAttribute("data-done")).toBe(true);
    act(() => vi.advanceTimersByTime(COPIED_MS - 1));
    expect(button.hasAttribute("data-done")).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(button.hasAttribute("data-done")).toBe(false);
  });

  it("ignores other keys", () => {
    const { button } = mount();
    fireEvent.keyDown(button, { key: "a" });
    expect(writeText).not.toHaveBeenCalled();
  });

  it("says so when the clipboard refuses, or is missing", async () => {
    writeText.mockRejectedValue(new Error("denied"));
    const { button } = mount();
    await act(async () => {
      fireEvent.click(button);
    });
    expect(toast.error).toHaveBeenCalledWith("Could not copy.");
    expect(button.hasAttribute("data-done")).toBe(false);
    Object.defineProperty(navigator, "clipboard", { value: undefined, configurable: true });
    fireEvent.click(button);
    expect(toast.error).toHaveBeenCalledTimes(2);
  });
});
