import { fireEvent, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { aPerson } from "../../core/testing/builders";
import { Avatar, initialsOf, pictureOf } from "./Avatar";
import { avatarLevel } from "./avatarLevel";
import { PRESENCE_STATES, presenceOf } from "./presence";

const face = (container: HTMLElement) => container.querySelector(".bv-face") as HTMLElement;

describe("initialsOf", () => {
  it.each([
    ["Ana Lindqvist", "AL"],
    ["ana maria lindqvist", "AM"],
    ["Ana", "A"],
    ["  Ana   Lindqvist ", "AL"],
    ["", ""],
    ["😀 Smile", "😀S"],
    ["𝒜da Lovelace", "𝒜L"],
    ["élodie ünal", "ÉÜ"],
  ])("%j gives %j", (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });
});

describe("pictureOf", () => {
  it.each([
    ["https://cdn.example/a.png", "https://cdn.example/a.png"],
    ["HTTP://cdn.example/a.png", "HTTP://cdn.example/a.png"],
    ["data:image/png;base64,AAAA", null],
    ["javascript:alert(1)", null],
    ["/api/avatar", null],
    [null, null],
    [42, null],
  ])("%j gives %j", (image, picture) => {
    expect(pictureOf(image)).toBe(picture);
  });
});

describe("avatarLevel", () => {
  it.each([
    [{ role: "owner", level: 0 }, 3],
    [{ role: "owner", level: 4 }, 3],
    [{ role: "member", level: 7.6 }, 4],
    [{ role: "member", level: 2.4 }, 2],
    [{ role: "member", level: -1 }, 0],
    [{ role: "member", level: "x" }, 0],
    [{ role: "member", level: Number.NaN }, 0],
    [{ role: "admin" }, 0],
  ])("%j is level %i", (person, level) => {
    expect(avatarLevel(person as never)).toBe(level);
  });
});

describe("presenceOf", () => {
  it("knows the three states and nothing else", () => {
    expect(presenceOf({ status: "dnd" })).toBe(PRESENCE_STATES.dnd);
    expect(presenceOf({ status: "after_hours" })?.words).toBe("After hours");
    expect(presenceOf({ status: null })).toBeNull();
    expect(presenceOf({ status: "__proto__" as never })).toBeNull();
    expect(presenceOf({ status: "toString" as never })).toBeNull();
  });
});

describe("Avatar", () => {
  it("shows initials at the size asked, with the name as its tooltip", () => {
    const { container } = render(<Avatar person={aPerson({ name: "Ben Okafor" })} size={50} />);
    expect(face(container)).toHaveTextContent("BO");
    expect(face(container).style.width).toBe("50px");
    expect(face(container).style.fontSize).toBe("19px");
    expect(face(container)).toHaveAttribute("title", "Ben Okafor");
    expect(container.querySelector(".bv-dot")).toBeNull();
  });

  it("falls back to the given name, then to ?", () => {
    expect(face(render(<Avatar name="dev patel" />).container)).toHaveTextContent("DP");
    expect(face(render(<Avatar person={aPerson({ name: "" })} />).container)).toHaveTextContent("?");
  });

  it("shows a web picture and falls back to the initials when it does not load", () => {
    const { container, rerender } = render(<Avatar person={aPerson({ name: "Ana Ito", image: "https://x.test/a.png" })} />);
    const img = container.querySelector("img")!;
    expect(img).toHaveAttribute("src", "https://x.test/a.png");
    fireEvent.error(img);
    expect(container.querySelector("img")).toBeNull();
    expect(face(container)).toHaveTextContent("AI");
    // Another picture is tried again.
    rerender(<Avatar person={aPerson({ name: "Ana Ito", image: "https://x.test/b.png" })} />);
    expect(container.querySelector("img")).toHaveAttribute("src", "https://x.test/b.png");
  });

  it("shows the initials for a picture that is not on the web", () => {
    const { container } = render(<Avatar person={aPerson({ name: "Ana Ito", image: "file:///etc/passwd" })} />);
    expect(container.querySelector("img")).toBeNull();
    expect(face(container)).toHaveTextContent("AI");
  });

  it.each([
    [{ online: true }, {}, ["data-on"]],
    [{ online: true, away: true }, {}, ["data-away"]],
    [{ online: true }, { away: true }, ["data-away"]],
    [{ online: true, away: false }, { away: true }, ["data-on"]],
    [{ online: false }, {}, []],
    [{ online: false }, { status: "dnd" as const }, ["data-dnd"]],
    [{ online: true }, { status: "dnd" as const }, ["data-on", "data-dnd"]],
  ])("the dot of %j for %j carries %j", (props, over, marks) => {
    const { container } = render(<Avatar person={aPerson(over)} {...props} />);
    const dot = container.querySelector(".bv-dot")!;
    for (const mark of ["data-on", "data-away", "data-dnd"]) {
      expect(dot.hasAttribute(mark), mark).toBe(marks.includes(mark));
    }
  });

  it("marks level and speaking, and shows the presence glyph from size 24", () => {
    const ana = aPerson({ name: "Ana Ito", role: "owner", status: "focus" });
    const { container, rerender } = render(<Avatar person={ana} size={24} speaking />);
    expect(face(container)).toHaveAttribute("data-level", "3");
    expect(face(container)).toHaveAttribute("data-speaking");
    expect(face(container)).toHaveAttribute("title", "Ana Ito · In focus mode");
    expect(container.querySelector('[aria-label="In focus mode"]')).toHaveTextContent("🔭");
    rerender(<Avatar person={ana} size={18} />);
    expect(container.querySelector(".bv-face-glyph")).toBeNull();
    rerender(<Avatar person={aPerson({ level: 0 })} />);
    expect(face(container)).not.toHaveAttribute("data-level");
  });
});
