import { describe, expect, it } from "vitest";
import { FILE_KIND_FILTERS, KIND_LABELS, fileKind, isPlayableVideo, isPreviewable, noPreviewText } from "./fileKinds";

const LINUX = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";
const MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15 (KHTML, like Gecko)";

describe("fileKind", () => {
  it.each([
    ["Voice note 0m07s.webm", "audio", "audio"],
    ["VOICE NOTE from Ana.webm", "audio", "audio"],
    ["voice note.mp4", "video", "video"],
    ["clip.webm", "video", "video"],
    ["clip.mkv", "video", "video"],
    ["clip.AVI", "video", "video"],
    ["photo.HEIC", "design", "image"],
    ["scan.tiff", "design", "image"],
    ["scan.tif", "design", "image"],
    ["photo.JPG", "image", "image"],
    ["anim.gif", "image", "image"],
    ["song.m4a", "audio", "audio"],
    ["report.pdf", "pdf", "pdf"],
    ["notes.md", "text", "text"],
    ["data.CSV", "text", "text"],
    ["budget.numbers", "sheet", "sheet"],
    ["deck.key", "slides", "slides"],
    ["letter.pages", "doc", "doc"],
    ["logo.fig", "design", "design"],
    ["backup.tar.gz", "archive", "archive"],
    ["setup.exe", "other", "other"],
    ["README", "other", "other"],
    ["pdf", "pdf", "pdf"],
    ["archive.", "other", "other"],
  ])("%s is %s on Linux and %s on a Mac", (name, onLinux, onMac) => {
    expect(fileKind(name, LINUX)).toBe(onLinux);
    expect(fileKind(name, MAC)).toBe(onMac);
  });

  it("reads the web view's own user agent when none is given", () => {
    expect(fileKind("photo.png")).toBe("image");
  });
});

describe("isPlayableVideo and isPreviewable", () => {
  it.each([
    ["clip.mp4", true, true],
    ["clip.MKV", false, false],
    ["clip.avi", false, false],
    ["Voice note 0m07s.webm", true, true],
    ["report.pdf", true, true],
    ["notes.txt", true, true],
    ["photo.heic", true, false],
    ["deck.pptx", true, false],
    ["backup.zip", true, false],
  ])("%s: playable %s, previewable %s on Linux", (name, playable, previewable) => {
    expect(isPlayableVideo(name)).toBe(playable);
    expect(isPreviewable(name, LINUX)).toBe(previewable);
  });
});

describe("labels", () => {
  it("names every kind and words the missing preview", () => {
    expect(Object.values(KIND_LABELS)).toEqual([
      "Image",
      "Video",
      "Audio",
      "PDF",
      "Text",
      "Spreadsheet",
      "Presentation",
      "Document",
      "Design file",
      "Archive",
      "File",
    ]);
    expect(noPreviewText(fileKind("clip.mkv", LINUX))).toBe("No preview for a video. Download it, or open it in its app.");
    expect(noPreviewText("design")).toBe("No preview for a design file. Download it, or open it in its app.");
  });

  it("gives every kind exactly one picker tab besides All", () => {
    const tabbed = FILE_KIND_FILTERS.flatMap((tab) => tab.kinds ?? []);
    expect(FILE_KIND_FILTERS.map((tab) => tab.label)).toEqual(["All", "Images", "PDFs", "Documents", "Audio & video", "Other"]);
    expect([...tabbed].sort()).toEqual(Object.keys(KIND_LABELS).sort());
  });
});
