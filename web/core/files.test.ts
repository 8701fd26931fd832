import { describe, expect, it } from "vitest";
import { FILE_ACCEPT, FILE_KINDS, FILE_LIMIT, SHAREABLE_EXTENSIONS, checkShareable, sizeText } from "./files";

const TYPE_TAIL = " can't be shared in chat — work files only: pictures, documents, design files, archives, video and sound.";

describe("checkShareable", () => {
  it.each<[string, number, ReturnType<typeof checkShareable>]>([
    ["report.PDF", 10, undefined],
    ["archive.tar.gz", 10, undefined],
    ["photo.HEIC", 1, undefined],
    ["clip.mkv", FILE_LIMIT, undefined],
    [".bashrc", 10, { kind: "type", message: "Files without an extension" + TYPE_TAIL }],
    ["Makefile", 10, { kind: "type", message: "Files without an extension" + TYPE_TAIL }],
    ["notes.", 10, { kind: "type", message: "Files without an extension" + TYPE_TAIL }],
    ["setup.exe", 10, { kind: "type", message: ".exe files" + TYPE_TAIL }],
    ["Setup.EXE", 0, { kind: "type", message: ".exe files" + TYPE_TAIL }],
    ["movie.mp4", 629_145_600, { kind: "size", message: "movie.mp4 is 600.0 MB — files up to 500 MB." }],
    ["movie.mp4", FILE_LIMIT + 1, { kind: "size", message: "movie.mp4 is 500.0 MB — files up to 500 MB." }],
    ["big.zip", 2 * 1024 ** 3, { kind: "size", message: "big.zip is 2.0 GB — files up to 500 MB." }],
    ["empty.txt", 0, { kind: "empty", message: "empty.txt is empty." }],
  ])("%s of %i bytes", (name, size, expected) => {
    expect(checkShareable({ name, size })).toEqual(expected);
  });

  it("accepts a browser File", () => {
    expect(checkShareable(new File(["abc"], "a.png", { type: "image/png" }))).toBeUndefined();
  });
});

describe("sizeText", () => {
  it.each([
    [1_048_576, "1.0 MB"],
    [1_073_741_824, "1.0 GB"],
    [1_073_741_823, "1024.0 MB"],
    [0, "0.0 MB"],
    [1_610_612_736, "1.5 GB"],
  ])("of %i is %s", (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });
});

describe("the shareable extensions", () => {
  it("are the six kinds' 48 extensions in order", () => {
    expect(Object.keys(FILE_KINDS)).toEqual(["Pictures", "Design", "Documents", "Archives", "Video", "Sound"]);
    expect(SHAREABLE_EXTENSIONS).toHaveLength(48);
    expect(SHAREABLE_EXTENSIONS.slice(0, 3)).toEqual(["png", "jpg", "jpeg"]);
    expect(SHAREABLE_EXTENSIONS.at(-1)).toBe("flac");
  });

  it("make the picker's accept filter", () => {
    expect(FILE_ACCEPT.startsWith(".png,.jpg,.jpeg,")).toBe(true);
    expect(FILE_ACCEPT.endsWith(",.ogg,.flac")).toBe(true);
    expect(FILE_ACCEPT.split(",")).toHaveLength(48);
  });
});
