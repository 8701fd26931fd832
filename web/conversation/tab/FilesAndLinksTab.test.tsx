import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LinksPage } from "../../core/records";
import { aFile, aMessage, aPerson } from "../../core/testing/builders";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import { forgetPreviews } from "../links/linkPreviewCache";
import { FilesAndLinksTab } from "./FilesAndLinksTab";

vi.mock("../../ui/brand/MascotView", async () => (await import("../../shell/testing/screens")).fakeMascotModule);
vi.mock("../../core/host", () => ({ openExternal: async () => undefined, appEnvironment: async () => ({ siteOrigin: "http://x" }) }));

beforeEach(() => {
  forgetPreviews();
  vi.stubGlobal("IntersectionObserver", class { observe() {} unobserve() {} disconnect() {} });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const fileMessage = (id: string, name: string) =>
  aMessage({ id, senderId: "u2", file: aFile({ name, size: 2048, url: `/api/workspaces/w1/chat/messages/${id}/file` }) });

function tab(api: ReturnType<typeof fakeApi>) {
  return renderInChat(<FilesAndLinksTab channelId="c1" onJump={() => {}} />, {
    api,
    state: (s) => ({ ...s, people: { u2: aPerson({ userId: "u2", name: "Ben Okafor" }) } }),
  });
}

describe("FilesAndLinksTab", () => {
  it("lists files as tiles and appends older pages after the last one shown", async () => {
    const api = fakeApi({
      filePath: (url: string) => url.replace(/^\/api/, ""),
      files: async (_c: string, before?: string) =>
        before ? { files: [fileMessage("m3", "old.zip")], hasMore: false } : { files: [fileMessage("m1", "photo.png"), fileMessage("m2", "notes.txt")], hasMore: true },
      linksPage: async (): Promise<LinksPage> => ({ links: [], hasMore: false, nextBefore: null }),
    });
    tab(api);
    expect(await screen.findByText("photo.png")).toBeInTheDocument();
    expect(screen.getByRole("radio", { name: /Files · 2\+/ })).toBeInTheDocument();
    expect(screen.getByText(/^Text · 2\.0 KB · Ben Okafor · /)).toBeInTheDocument();
    expect(document.querySelector(".bv-tile[data-kind=image] img")?.getAttribute("src")).toBe("bvfile://localhost/workspaces/w1/chat/messages/m1/file");
    fireEvent.click(screen.getByRole("button", { name: "Older files" }));
    expect(await screen.findByText("old.zip")).toBeInTheDocument();
    expect(api.files).toHaveBeenLastCalledWith("c1", "m2");
    expect(screen.queryByRole("button", { name: "Older files" })).toBeNull();
    fireEvent.click(screen.getByText("notes.txt"));
    expect(await screen.findByRole("dialog")).toHaveTextContent("notes.txt");
  });

  it("lists each link once and looks up senders the store lacks", async () => {
    const api = fakeApi({
      files: async () => ({ files: [], hasMore: false }),
      linksPage: async (): Promise<LinksPage> => ({
        links: [
          { url: "https://docs.example.com/a", senderId: "u9", messageId: "m1", createdAt: "2026-03-01T10:00:00.000Z" },
          { url: "https://docs.example.com/a", senderId: "u9", messageId: "m2", createdAt: "2026-03-01T09:00:00.000Z" },
          { url: "https://b.example.com/", senderId: "u2", messageId: "m3", createdAt: "2026-03-01T08:00:00.000Z" },
        ],
        hasMore: false,
        nextBefore: null,
      }),
      linkPreview: async () => null,
      peoplePage: async () => ({ items: [aPerson({ userId: "u9", name: "Dev Shah" })], nextCursor: null }),
    });
    const view = tab(api);
    expect(await screen.findByText("No files yet")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("radio", { name: /Links/ }));
    await waitFor(() => expect(document.querySelectorAll(".bv-linklist-item").length).toBe(2));
    expect(api.peoplePage).toHaveBeenCalledWith({ ids: ["u9"] });
    expect(await screen.findByText(/^Dev Shah · /)).toBeInTheDocument();
    expect(view.state.people.u9?.name).toBe("Dev Shah");
    expect(screen.getByRole("radio", { name: /Links · 2$/ })).toBeInTheDocument();
  });

  it("shows a load failure in place", async () => {
    const api = fakeApi({ files: async () => Promise.reject(new Error("")), linksPage: async () => Promise.reject(new Error("Gone.")) });
    tab(api);
    expect(await screen.findByText("Could not load.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("radio", { name: /Links/ }));
    expect(await screen.findByText("Gone.")).toBeInTheDocument();
  });
});

describe("a video tile", () => {
  const WEBKITGTK = "Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15";
  const sized = (id: string, name: string, size: number) =>
    aMessage({ id, senderId: "u2", file: aFile({ name, size, url: `/api/workspaces/w1/chat/messages/${id}/file` }) });

  beforeEach(() => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue(WEBKITGTK);
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => `blob:app://localhost/${(blob as Blob).size}`);
    vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
    vi.stubGlobal(
      "fetch",
      vi.fn(async (src: string) => new Response(new Uint8Array(src.includes("/broken/") ? 0 : 4096), { status: src.includes("/broken/") ? 404 : 200, headers: { "content-type": "video/webm" } })),
    );
  });
  afterEach(() => vi.restoreAllMocks());

  const tileOf = (name: string) => screen.getByText(name).closest(".bv-tile")!;

  it("plays a still from the bytes in memory where the web view cannot read the media scheme, else shows the kind icon", async () => {
    const api = fakeApi({
      filePath: (url: string) => url.replace(/^\/api/, ""),
      files: async () => ({
        files: [
          sized("m1", "launch.webm", 4096),
          sized("m2", "huge.mp4", 64 * 1024 * 1024),
          sized("m3", "clip.mkv", 4096),
          { ...sized("m4", "lost.mov", 4096), file: aFile({ name: "lost.mov", size: 4096, url: "/api/workspaces/w1/chat/broken/m4/file" }) },
          sized("m5", "bad.m4v", 4096),
        ],
        hasMore: false,
      }),
      linksPage: async (): Promise<LinksPage> => ({ links: [], hasMore: false, nextBefore: null }),
    });
    tab(api);
    await screen.findByText("launch.webm");
    await waitFor(() => expect(tileOf("launch.webm").querySelector("video")?.getAttribute("src")).toBe("blob:app://localhost/4096#t=0.5"));
    const video = tileOf("launch.webm").querySelector("video")!;
    expect(video.muted).toBe(true);
    expect(video.getAttribute("preload")).toBe("metadata");
    await waitFor(() => expect(tileOf("bad.m4v").querySelector("video")).not.toBeNull());
    fireEvent.error(tileOf("bad.m4v").querySelector("video")!);
    await waitFor(() => expect(tileOf("lost.mov").querySelector("svg")).not.toBeNull());
    for (const name of ["huge.mp4", "clip.mkv", "lost.mov", "bad.m4v"]) {
      expect(tileOf(name).querySelector("video"), name).toBeNull();
      expect(tileOf(name).querySelector(".bv-tile-thumb svg"), name).not.toBeNull();
    }
    // Nothing is read of a video over the limit or one that cannot play.
    const read = vi.mocked(fetch).mock.calls.map(([src]) => String(src));
    expect(read.some((src) => src.includes("/m2/") || src.includes("/m3/"))).toBe(false);
  });
});
