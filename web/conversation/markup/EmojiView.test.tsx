import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { sizeClassOf } from "../../ui/brand/emojiRenderers";
import { EmojiView, isEmojiOnly, JUMBO_EMOJI_SIZE, reactionLabel } from "./EmojiView";

afterEach(cleanup);

describe("isEmojiOnly", () => {
  it.each([
    [":bv-fire:", true],
    ["  :bv-fire: :bv-lol:\n:bv-nosuch: ", true],
    [":bv-fire::bv-fire::bv-fire:", true],
    [":bv-fire: :bv-fire: :bv-fire: :bv-fire:", false],
    [":bv-fire: yes", false],
    [":fire:", false],
    [":bv-Fire:", false],
    ["🔥", false],
    ["", false],
    [null, false],
  ])("%j: %s", (text, expected) => {
    expect(isEmojiOnly(text)).toBe(expected);
  });

  it("shows them large enough for the large renderer", () => {
    expect(sizeClassOf(JUMBO_EMOJI_SIZE)).toBe("large");
  });
});

describe("EmojiView", () => {
  it("animates exactly one known token and shows anything else as text", () => {
    const known = render(<EmojiView e=":bv-fire:" />).container;
    const img = known.querySelector(".bv-brask-emoji img")!;
    expect(img.getAttribute("width")).toBe("18");
    expect(img.getAttribute("title")).toBe(":bv-fire: on fire");
    const big = render(<EmojiView e=":bv-lol:" size={24} titled={false} />).container.querySelector("img")!;
    expect(big.getAttribute("width")).toBe("24");
    expect(big.hasAttribute("title")).toBe(false);
    for (const e of ["👍", ":bv-nosuch:", ":bv-fire: :bv-fire:", ":bv-constructor:"]) {
      const { container } = render(<EmojiView e={e} />);
      expect(container.innerHTML).toBe(e);
    }
  });

  it("labels reactions by their spoken name, else by themselves", () => {
    expect(reactionLabel(":bv-thumbsup:")).toBe("thumbs up");
    expect(reactionLabel(":bv-lol:")).toBe("laughing");
    expect(reactionLabel("👍")).toBe("👍");
    expect(reactionLabel(":bv-nosuch:")).toBe(":bv-nosuch:");
  });
});
