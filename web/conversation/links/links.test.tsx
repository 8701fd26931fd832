import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LinkPreview } from "../../core/records";
import { aMessage } from "../../core/testing/builders";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import { forgetPreviews, previewOf } from "./linkPreviewCache";
import { ComposeLinkPreview, linkToPreview } from "./ComposeLinkPreview";
import { LinkPreviewCard } from "./LinkPreviewCard";
import { MessagePreviews } from "./MessagePreviews";
import { embedUrl } from "./VideoPlayer";

const opened: string[] = [];
vi.mock("../../core/host", () => ({
  openExternal: async (url: string) => void opened.push(url),
  appEnvironment: async () => ({ name: "dev", wsBase: "ws://localhost:4100", siteOrigin: "http://localhost:4100" }),
}));

beforeEach(() => {
  forgetPreviews();
  opened.length = 0;
});
afterEach(cleanup);

const docs: LinkPreview = { siteName: "Docs", title: "Handbook", description: "How we work", image: "https://docs.example.com/cover.png" };

describe("the preview cache", () => {
  it("asks once per URL, but asks again after a failure or an empty answer", async () => {
    const ask = vi.fn(async (url: string) => (url.endsWith("a") ? docs : null));
    await Promise.all([previewOf("https://x/a", ask), previewOf("https://x/a", ask)]);
    await previewOf("https://x/a", ask);
    expect(ask).toHaveBeenCalledTimes(1);
    await previewOf("https://x/b", ask);
    await previewOf("https://x/b", ask);
    expect(ask).toHaveBeenCalledTimes(3);
    const failing = vi.fn(async () => Promise.reject(new Error("down")));
    expect(await previewOf("https://x/c", failing)).toBeNull();
    await previewOf("https://x/c", failing);
    expect(failing).toHaveBeenCalledTimes(2);
  });
});

describe("LinkPreviewCard", () => {
  it("shows a compact row while pending, then the card that opens the link", async () => {
    let answer!: (p: LinkPreview) => void;
    const api = fakeApi({ linkPreview: () => new Promise<LinkPreview>((r) => (answer = r)) });
    renderInChat(<LinkPreviewCard url="https://www.docs.example.com/handbook" compact />, { api });
    expect(screen.getByText("docs.example.com")).toBeInTheDocument();
    expect(screen.getByText("https://www.docs.example.com/handbook")).toBeInTheDocument();
    await act(async () => answer(docs));
    fireEvent.click(screen.getByRole("button", { name: /Handbook/ }));
    expect(opened).toEqual(["https://www.docs.example.com/handbook"]);
    const img = document.querySelector("img")!;
    expect(img.getAttribute("referrerpolicy")).toBe("no-referrer");
    expect(img.getAttribute("src")).toBe(docs.image);
  });

  it("shows nothing in full without a preview, and no picture that is not https", async () => {
    const api = fakeApi({ linkPreview: async (url: string) => (url.includes("none") ? null : { ...docs, image: "http://plain/x.png" }) });
    const { container } = renderInChat(<LinkPreviewCard url="https://none.example.com/" />, { api });
    await waitFor(() => expect(api.linkPreview).toHaveBeenCalled());
    expect(container.innerHTML).toBe("");
    cleanup();
    renderInChat(<LinkPreviewCard url="https://docs.example.com/x" />, { api });
    expect(await screen.findByText("Handbook")).toBeInTheDocument();
    expect([...document.querySelectorAll("img")].map((i) => i.getAttribute("src"))).toEqual(["https://docs.example.com/favicon.ico"]);
  });

  it.each([
    ["compact", true, "img.bv-unfurl-thumb"],
    ["full", false, ".bv-unfurl-hero"],
  ])("hides a %s card's picture that fails to load", async (_, compact, picture) => {
    const api = fakeApi({ linkPreview: async () => docs });
    renderInChat(<LinkPreviewCard url="https://docs.example.com/handbook" compact={compact} />, { api });
    await screen.findByText("Handbook");
    const img = document.querySelector<HTMLImageElement>(`img[src="${docs.image}"]`)!;
    expect(img.closest(picture) ?? img.matches(picture)).toBeTruthy();
    fireEvent.error(img);
    expect(document.querySelector(picture)).toBeNull();
    expect(screen.getByText("Handbook")).toBeInTheDocument();
  });

  it("gives a video the platform's still, then the release host's player in the card", async () => {
    const api = fakeApi({ linkPreview: async () => null });
    renderInChat(<LinkPreviewCard url="https://youtu.be/dQw4w9WgXcQ" />, { api });
    const hero = await waitFor(() => {
      const img = document.querySelector(".bv-unfurl-hero img");
      if (!img) throw new Error("no hero");
      return img;
    });
    expect(hero.getAttribute("src")).toBe("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    fireEvent.click(screen.getByRole("button", { name: "Open on YouTube" }));
    expect(opened).toEqual(["https://youtu.be/dQw4w9WgXcQ"]);
    fireEvent.click(screen.getByRole("button", { name: "Play YouTube video" }));
    const frame = await waitFor(() => {
      const f = document.querySelector(".bv-unfurl-player iframe");
      if (!f) throw new Error("no player");
      return f;
    });
    expect(frame.getAttribute("src")).toBe(embedUrl("http://localhost:4100", "dQw4w9WgXcQ"));
    expect(frame.getAttribute("src")).toBe("http://localhost:4100/releases/velmo/embed/youtube.html?v=dQw4w9WgXcQ");
    expect(frame.getAttribute("referrerpolicy")).toBe("strict-origin-when-cross-origin");
  });
});

describe("MessagePreviews", () => {
  it("cards the first three distinct links, and none when inline media are off", async () => {
    const api = fakeApi({ linkPreview: async (url: string) => ({ title: url.slice(-1) }) });
    const body = "see https://a.example.com/1. and (https://a.example.com/2) https://a.example.com/1 https://a.example.com/3 https://a.example.com/4";
    renderInChat(<MessagePreviews m={aMessage({ body })} />, { api });
    await screen.findByText("3");
    expect([...document.querySelectorAll(".bv-unfurl-title")].map((b) => b.textContent)).toEqual(["1", "2", "3"]);
    cleanup();
    const { container } = renderInChat(<MessagePreviews m={aMessage({ body })} />, {
      api,
      state: (s) => ({ ...s, prefs: { prefs: { messages: { inlineMedia: false } } } as never }),
    });
    expect(container.innerHTML).toBe("");
  });
});

describe("the composer's link preview", () => {
  it.each([
    ["see https://docs.example.com/a and https://b.example.org", [], true, "https://docs.example.com/a"],
    ["http://localhost:4100/x then https://docs.example.com/a", [], true, "https://docs.example.com/a"],
    ["https://docs.example.com/a", ["https://docs.example.com/a"], true, null],
    ["https://docs.example.com/a", [], false, null],
    ["no links", [], true, null],
  ])("previews %s (dismissed %j, inline %s) as %s", (text, dismissed, inline, url) => {
    expect(linkToPreview(text, new Set(dismissed), inline)).toBe(url);
  });

  it("shows once the preview has data, and removing it hands the URL back", async () => {
    const api = fakeApi({ linkPreview: async () => docs });
    const removed: string[] = [];
    renderInChat(<ComposeLinkPreview url="https://docs.example.com/a" onRemove={(u) => removed.push(u)} />, { api });
    const group = await screen.findByRole("group", { name: "Link preview" });
    expect(group).toHaveClass("bv-compose-unfurl");
    fireEvent.click(screen.getByRole("button", { name: "Remove the preview" }));
    expect(removed).toEqual(["https://docs.example.com/a"]);
  });
});
