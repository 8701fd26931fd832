import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ShortcutsSheet } from "./ShortcutsSheet";
import { LINUX_AGENT, MAC_AGENT, pretendPlatform } from "./testAudio";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function rows(group: string) {
  const section = screen.getByRole("region", { name: group });
  return within(section)
    .getAllByRole("listitem")
    .map((li) => [li.querySelector(".bv-shortcut-does")!.textContent, [...li.querySelectorAll("kbd")].map((k) => k.textContent).join(" ")]);
}

describe("ShortcutsSheet", () => {
  it("lists the three groups with Ctrl and Alt off a Mac", () => {
    pretendPlatform(LINUX_AGENT, "Linux x86_64");
    render(<ShortcutsSheet open onOpenChange={() => {}} />);
    const dialog = screen.getByRole("dialog", { name: "Keyboard shortcuts" });
    expect(dialog).toHaveClass("bv-shortcuts-sheet");
    expect(dialog).toHaveAccessibleDescription("What the keyboard does in Velmo. Ctrl/ opens this from anywhere.");
    expect([...dialog.querySelectorAll(".bv-shortcuts .hud-label")].map((h) => h.textContent)).toEqual([
      "Getting about",
      "Writing",
      "In a message's ⋯ menu",
    ]);
    expect(rows("Getting about")).toEqual([
      ["Jump to a conversation or a person", "Ctrl K"],
      ["Search messages", "Ctrl F"],
      ["The next conversation with something new", "Alt ⇧ ↓"],
      ["The one before it", "Alt ⇧ ↑"],
      ["Mark this conversation read", "Esc"],
      ["Preferences", "Ctrl ,"],
      ["These shortcuts", "Ctrl /"],
    ]);
    expect(rows("Writing")).toEqual([
      ["Send (or a new line, as Preferences says)", "Enter"],
      ["A new line", "⇧ Enter"],
      ["Send, always — from a list or a code block too", "Ctrl Enter"],
      ["Edit your last message (in an empty box)", "↑"],
      ["Bold", "Ctrl B"],
      ["Italic", "Ctrl I"],
      ["Mention somebody", "@"],
      ["Commands", "/"],
      ["A code block", "```"],
      ["Take the answer to a sum (12 * 4 =)", "Tab"],
    ]);
    expect(rows("In a message's ⋯ menu")).toEqual([
      ["Edit yours", "E"],
      ["Mark unread from here", "U"],
      ["Save for later", "A"],
      ["Forward", "F"],
      ["Copy its link", "L"],
      ["Copy its words", "Ctrl C"],
      ["Remind me in an hour", "M"],
      ["Pin or unpin", "P"],
      ["Delete yours", "⌫"],
    ]);
    expect(dialog.querySelectorAll(".bv-shortcut")).toHaveLength(26);
  });

  it("uses ⌘ and ⌥ on a Mac", () => {
    pretendPlatform(MAC_AGENT, "MacIntel");
    render(<ShortcutsSheet open onOpenChange={() => {}} />);
    expect(screen.getByRole("dialog")).toHaveAccessibleDescription("What the keyboard does in Velmo. ⌘/ opens this from anywhere.");
    expect(rows("Getting about").slice(0, 3)).toEqual([
      ["Jump to a conversation or a person", "⌘ K"],
      ["Search messages", "⌘ F"],
      ["The next conversation with something new", "⌥ ⇧ ↓"],
    ]);
  });

  it("shows nothing while closed and closes with Escape", () => {
    pretendPlatform(LINUX_AGENT, "Linux x86_64");
    const onOpenChange = vi.fn();
    const { rerender } = render(<ShortcutsSheet open={false} onOpenChange={onOpenChange} />);
    expect(screen.queryByRole("dialog")).toBeNull();
    rerender(<ShortcutsSheet open onOpenChange={onOpenChange} />);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });
});
