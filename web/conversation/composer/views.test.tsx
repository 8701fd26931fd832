import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { displayPrefs } from "../markup/formats";
import { EmojiPicker, emojiQuery } from "./EmojiPicker";
import { LengthCounter } from "./LengthCounter";
import { TypingLine, typersOf } from "./TypingLine";

afterEach(cleanup);

describe("LengthCounter", () => {
  it.each<[number, string | null, boolean]>([
    [0, null, false],
    [23_999, null, false],
    [24_000, "1,000 left", false],
    [24_990, "10 left", false],
    [25_000, "0 left", false],
    [25_001, "Too long by 1", true],
    [26_500, "Too long by 1,500", true],
  ])("at %i characters", (length, text, over) => {
    const { container } = render(<LengthCounter length={length} />);
    const el = container.querySelector(".bv-length");
    if (text === null) {
      expect(el).toBeNull();
      return;
    }
    expect(el).toHaveTextContent(text);
    expect(el!.hasAttribute("data-over")).toBe(over);
    expect(el!.getAttribute("role")).toBe(over ? "alert" : null);
  });
});

describe("TypingLine", () => {
  afterEach(() => {
    displayPrefs.firstNames = false;
  });

  const entries = {
    "u-me": { name: "Ana Lima", at: 1 },
    "u-ben": { name: "Ben Okafor", at: 2 },
    "u-cy": { name: "Cy Tan", at: 3 },
    "u-di": { name: "Di Park", at: 4 },
    "u-ed": { name: "Ed Moss", at: 5 },
  };

  function line(ids: string[], avatar = true) {
    const picked = Object.fromEntries(ids.map((id) => [id, entries[id as keyof typeof entries]]));
    const typers = typersOf(picked, "u-me");
    const { container } = render(
      <TypingLine typers={typers} avatar={avatar ? (t) => <span className="face">{t.userId}</span> : undefined} />,
    );
    return container.querySelector(".bv-typing")!;
  }

  it.each<[string[], string, string[]]>([
    [["u-ben"], "Ben Okafor is typing…", ["Ben Okafor"]],
    [["u-me", "u-ben"], "Ben Okafor is typing…", ["Ben Okafor"]],
    [["u-ben", "u-cy"], "Ben Okafor and Cy Tan are typing…", ["Ben Okafor", "Cy Tan"]],
    [["u-ben", "u-cy", "u-di"], "Ben Okafor, Cy Tan and 1 more are typing…", ["Ben Okafor", "Cy Tan"]],
    [["u-ben", "u-cy", "u-di", "u-ed"], "Ben Okafor, Cy Tan and 2 more are typing…", ["Ben Okafor", "Cy Tan"]],
  ])("%j", (ids, sentence, bold) => {
    const el = line(ids);
    expect(el).toHaveTextContent(sentence);
    expect([...el.querySelectorAll("b")].map((b) => b.textContent)).toEqual(bold);
    expect(el.hasAttribute("data-on")).toBe(true);
    expect(el.querySelectorAll(".bv-typing-dots > i")).toHaveLength(3);
    const faces = [...el.querySelectorAll(".face")].map((f) => f.textContent);
    expect(faces).toEqual(ids.filter((id) => id !== "u-me").slice(0, 3));
  });

  it("stays as an empty polite live region while nobody types", () => {
    const el = line(["u-me"]);
    expect(el.getAttribute("aria-live")).toBe("polite");
    expect(el.hasAttribute("data-on")).toBe(false);
    expect(el).toHaveTextContent("");
  });

  it("names people by their first name when the preference says so", () => {
    displayPrefs.firstNames = true;
    expect(line(["u-ben", "u-cy"], false)).toHaveTextContent("Ben and Cy are typing…");
  });
});

describe("EmojiPicker", () => {
  it.each([
    [":bv-Fire:", "fire"],
    ["  bv-fire ", "fire"],
    [":fi", "fi"],
    ["  ", ""],
  ])("reads the search %j as %j", (typed, query) => {
    expect(emojiQuery(typed)).toBe(query);
  });

  it("shows every custom emoji in its groups, the search focused", () => {
    // Plain queries: role queries over 50 buttons are slow in jsdom.
    const { container } = render(<EmojiPicker onPick={() => {}} />);
    expect(screen.getByPlaceholderText("Search emoji")).toHaveFocus();
    const groups = [...container.querySelectorAll(".bv-emoji-group")];
    expect(groups.map((g) => [g.getAttribute("aria-label"), g.querySelector("h3")?.textContent])).toEqual([
      ["Reactions", "Reactions"],
      ["Moods", "Moods"],
      ["Activities", "Activities"],
    ]);
    expect(container.querySelectorAll("button")).toHaveLength(50);
    expect(screen.getByTitle(":bv-fire: on fire")).toBeInTheDocument();
  });

  it("filters by name or label into one unnamed group, and picks a token", () => {
    const onPick = vi.fn();
    const { container } = render(<EmojiPicker onPick={onPick} />);
    fireEvent.change(screen.getByPlaceholderText("Search emoji"), { target: { value: ":BV-LAUGH" } });
    const groups = container.querySelectorAll(".bv-emoji-group");
    expect(groups).toHaveLength(1);
    expect(groups[0].querySelector("h3")).toBeNull();
    const buttons = within(groups[0] as HTMLElement).getAllByRole("button");
    expect(buttons.map((b) => b.title)).toEqual([":bv-lol: laughing"]);
    fireEvent.click(buttons[0]);
    expect(onPick).toHaveBeenCalledWith(":bv-lol:");
  });

  it("says when nothing matches", () => {
    const { container } = render(<EmojiPicker onPick={() => {}} />);
    fireEvent.change(screen.getByPlaceholderText("Search emoji"), { target: { value: "nosuch" } });
    expect(screen.getByText("No emoji found")).toBeInTheDocument();
    expect(container.querySelectorAll("button")).toHaveLength(0);
  });
});
