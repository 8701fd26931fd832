import { describe, expect, it } from "vitest";
import { findUrls, videoId } from "./links";

describe("findUrls", () => {
  it.each([
    ["See https://example.com/a.", ["https://example.com/a"]],
    ["(https://example.com/a) and HTTP://Example.com/b!", ["https://example.com/a", "HTTP://Example.com/b"]],
    ["twice: https://x.io/p https://x.io/p, then https://x.io/q", ["https://x.io/p", "https://x.io/q"]],
    ['<a href="https://x.io/p">', ["https://x.io/p"]],
    ["a|https://x.io/p|b and `https://x.io/q`", ["https://x.io/p", "https://x.io/q"]],
    ["*bold https://x.io/p*_~ ]", ["https://x.io/p"]],
    ["query https://x.io/s?q=a,b&c=d;", ["https://x.io/s?q=a,b&c=d"]],
    ["four: https://a.io https://b.io https://c.io https://d.io", ["https://a.io", "https://b.io", "https://c.io", "https://d.io"]],
    ["no host https://. or http://:80", []],
    ["ftp://x.io and www.x.io and mailto:a@b.co", []],
    ["", []],
  ])("%j", (text, urls) => {
    expect(findUrls(text)).toEqual(urls);
  });
});

describe("videoId", () => {
  it.each([
    ["https://www.youtube.com/watch?v=dQw4w9WgXcQ", { id: "dQw4w9WgXcQ", tall: false }],
    ["https://youtube.com/watch?feature=x&v=dQw4w9WgXcQ", { id: "dQw4w9WgXcQ", tall: false }],
    ["https://m.youtube.com/watch?v=dQw4w9WgXcQ&t=42", { id: "dQw4w9WgXcQ", tall: false }],
    ["https://www.youtube.com/embed/dQw4w9WgXcQ", { id: "dQw4w9WgXcQ", tall: false }],
    ["https://www.youtube.com/live/dQw4w9WgXcQ?si=abc", { id: "dQw4w9WgXcQ", tall: false }],
    ["https://www.youtube.com/shorts/a-b_c-d_e-f", { id: "a-b_c-d_e-f", tall: true }],
    ["https://youtu.be/dQw4w9WgXcQ?t=10", { id: "dQw4w9WgXcQ", tall: false }],
    ["http://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ", { id: "dQw4w9WgXcQ", tall: false }],
  ])("%s", (url, ref) => {
    expect(videoId(url)).toEqual(ref);
  });

  it.each([
    "https://www.youtube.com/watch?v=short",
    "https://www.youtube.com/watch?v=dQw4w9WgXcQX",
    "https://www.youtube.com/watch",
    "https://www.youtube.com/watch/dQw4w9WgXcQ",
    "https://www.youtube.com/embed/dQw4w9WgXcQ/extra",
    "https://www.youtube.com/channel/dQw4w9WgXcQ",
    "https://music.youtube.com/watch?v=dQw4w9WgXcQ",
    "https://youtube.com.evil.io/watch?v=dQw4w9WgXcQ",
    "https://youtu.be/",
    "https://youtu.be/dQw4w9WgXcQ/more",
    "javascript://youtu.be/dQw4w9WgXcQ",
    "not a url",
  ])("%s is no video", (url) => {
    expect(videoId(url)).toBeNull();
  });
});
