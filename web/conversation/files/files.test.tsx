import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { aFile, aMessage } from "../../core/testing/builders";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import { FileViewer } from "./FileViewer";
import { MessageFileView } from "./MessageFileView";
import { readHead } from "./readHead";
import { progressText, saveFile } from "./saveFile";
import { TextPreview } from "./TextPreview";

const toasts: Array<[string, string, unknown]> = [];
vi.mock("../../ui/toast", () => ({
  toast: new Proxy(
    {},
    { get: (_, kind: string) => (text: string, options?: { id?: unknown; action?: { onClick: () => void } }) => (toasts.push([kind, text, options]), "t1") },
  ),
}));
const download = vi.fn();
vi.mock("../../core/media", async (actual) => ({ ...(await actual<object>()), downloadFile: (...a: unknown[]) => download(...a) }));
const reveal = vi.fn();
vi.mock("../../core/host", () => ({ revealFile: (...a: unknown[]) => reveal(...a) }));

const api = () => fakeApi({ filePath: (url: string) => url.replace(/^\/api/, "") });

/** A fetch answering `body` with `type`, counting the bytes the reader took. */
function serve(body: string | Uint8Array, type = "text/plain", status = 200) {
  const bytes = typeof body === "string" ? new TextEncoder().encode(body) : body;
  const seen = { pulled: 0, ranges: [] as string[] };
  vi.stubGlobal(
    "fetch",
    vi.fn(async (_src: string, init: RequestInit) => {
      seen.ranges.push(new Headers(init.headers).get("range") ?? "");
      let at = 0;
      const stream = new ReadableStream<Uint8Array>({
        pull(controller) {
          if (at >= bytes.length) return controller.close();
          const piece = bytes.subarray(at, at + 16_384);
          at += piece.length;
          seen.pulled = at;
          controller.enqueue(piece);
        },
      });
      return new Response(stream, { status, headers: { "content-type": type } });
    }),
  );
  return seen;
}

async function found(selector: string): Promise<Element> {
  return waitFor(() => {
    const element = document.querySelector(selector);
    if (!element) throw new Error(`no ${selector}`);
    return element;
  });
}

beforeEach(() => {
  toasts.length = 0;
  download.mockReset();
  reveal.mockReset();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("saveFile", () => {
  it("follows the download in one toast and offers to show the saved file", async () => {
    download.mockImplementation(async (_p: string, _n: string, o: { onProgress: (s: number, t: number) => void }) => {
      o.onProgress(512, 2048);
      o.onProgress(3_000_000, 0);
      return "/home/ana/Downloads/a.pdf";
    });
    await saveFile("/workspaces/w/chat/messages/m/file", "a.pdf");
    expect(toasts.map(([kind, text]) => [kind, text])).toEqual([
      ["loading", "Downloading a.pdf…"],
      ["loading", "Downloading a.pdf · 25%"],
      ["loading", `Downloading a.pdf · ${progressText("a.pdf", 3_000_000, 0).split(" · ")[1]}`],
      ["success", "Saved to Downloads"],
    ]);
    expect(toasts.every(([, , o]) => o === undefined || (o as { id: unknown }).id === "t1")).toBe(true);
    expect(download).toHaveBeenCalledWith("/workspaces/w/chat/messages/m/file", "a.pdf", expect.objectContaining({ open: false }));
    reveal.mockRejectedValueOnce("No file manager.");
    (toasts[3][2] as { action: { label: string; onClick: () => void } }).action.onClick();
    await waitFor(() => expect(toasts.at(-1)?.slice(0, 2)).toEqual(["error", "No file manager."]));
    expect(reveal).toHaveBeenCalledWith("/home/ana/Downloads/a.pdf");
  });

  it("reads 'Opened' when opening, and a failure turns the same toast into an error", async () => {
    download.mockResolvedValueOnce("/d/a.pdf");
    await saveFile("/p", "a.pdf", true, 2048);
    expect(toasts.at(-1)?.slice(0, 2)).toEqual(["success", "Opened a.pdf"]);
    expect(download).toHaveBeenLastCalledWith("/p", "a.pdf", expect.objectContaining({ open: true, size: 2048 }));
    download.mockRejectedValueOnce(new Error(""));
    await saveFile("/p", "a.pdf");
    expect(toasts.at(-1)?.slice(0, 2)).toEqual(["error", "That file could not be saved."]);
    download.mockRejectedValueOnce(new Error("Disk full."));
    await saveFile("/p", "a.pdf");
    expect(toasts.at(-1)?.slice(0, 2)).toEqual(["error", "Disk full."]);
  });
});

describe("readHead and TextPreview", () => {
  it("asks for the first 128 KiB and reads no more even when the whole file comes back", async () => {
    const seen = serve(new Uint8Array(1_000_000).fill(65));
    const head = await readHead("bvfile://localhost/f");
    expect(seen.ranges).toEqual(["bytes=0-131071"]);
    expect(head.bytes.length).toBe(131_072);
    expect(seen.pulled).toBeLessThan(131_072 + 2 * 16_384);
  });

  it("shows text as text, a CSV as a table of at most 200 rows split at every comma", async () => {
    serve('<b onclick="x">bold</b>\nsecond line');
    render(<TextPreview src="bvfile://localhost/f" csv={false} />);
    expect(screen.getByText("Reading")).toBeInTheDocument();
    const pre = await screen.findByText(/second line/);
    expect(pre.tagName).toBe("PRE");
    expect(pre.querySelector("b")).toBeNull();
    cleanup();

    const lines = ["name,note", '"Okafor, Ben",x', "", ...Array.from({ length: 500 }, (_, i) => `r${i},${i}`)];
    serve(lines.join("\r\n"), "text/csv");
    render(<TextPreview src="bvfile://localhost/f" csv />);
    const table = await found(".bv-peek-table");
    expect([...table.querySelectorAll("th")].map((th) => th.textContent)).toEqual(["name", "note"]);
    expect(table.querySelectorAll("tbody tr").length).toBe(199);
    expect([...table.querySelectorAll("tbody tr")[0].querySelectorAll("td")].map((td) => td.textContent)).toEqual(['"Okafor', ' Ben"', "x"]);
  });

  it("says the file could not be read after a failed answer or a network failure", async () => {
    serve("nope", "text/plain", 404);
    render(<TextPreview src="bvfile://localhost/f" csv={false} />);
    expect(await screen.findByText("This file could not be read.")).toBeInTheDocument();
    cleanup();
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Load failed"))));
    render(<TextPreview src="bvfile://localhost/f" csv={false} />);
    expect(await screen.findByText("This file could not be read.")).toBeInTheDocument();
  });
});

describe("FileViewer", () => {
  const shown = (name: string) => ({ path: "/workspaces/w/chat/messages/m/file", name, size: 2048 });

  it.each([
    ["application/pdf", true],
    ["application/octet-stream", false],
    ["text/html", false],
  ])("frames a PDF answered as %s: %s", async (type, framed) => {
    serve("%PDF-1.4", type);
    render(<FileViewer file={shown("minutes.pdf")} open onOpenChange={() => {}} />);
    if (framed) {
      const frame = await found("iframe");
      expect(frame.getAttribute("title")).toBe("minutes.pdf");
      expect(frame.getAttribute("src")).toBe("bvfile://localhost/workspaces/w/chat/messages/m/file");
    } else {
      expect(await screen.findByText("No preview for a pdf. Download it, or open it in its app.")).toBeInTheDocument();
      expect(document.querySelector("iframe")).toBeNull();
    }
  });

  it.each([
    ["in the PDF's frame", true],
    ["on the page, which hears the key itself", false],
  ])("closes on the host's word of Escape with the focus %s: %s", async (_, inFrame) => {
    serve("%PDF-1.4", "application/pdf");
    const onOpenChange = vi.fn();
    render(<FileViewer file={shown("minutes.pdf")} open onOpenChange={onOpenChange} />);
    const frame = (await found("iframe")) as HTMLIFrameElement;
    if (inFrame) frame.focus();
    else screen.getByRole("button", { name: "Download" }).focus();
    expect(document.activeElement === frame).toBe(inFrame);
    window.__VELMO_IPC__!.emit("window:escape", null);
    expect(onOpenChange.mock.calls).toEqual(inFrame ? [[false]] : []);
  });

  it("shows what it cannot preview as such, and downloads from the head", async () => {
    download.mockResolvedValue("/d/clip.mkv");
    render(<FileViewer file={shown("clip.mkv")} open onOpenChange={() => {}} />);
    expect(screen.getByText("No preview for a video. Download it, or open it in its app.")).toBeInTheDocument();
    expect(document.querySelector(".bv-viewer")?.getAttribute("data-kind")).toBe("video");
    fireEvent.click(screen.getByRole("button", { name: "Download" }));
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    await waitFor(() => expect(download).toHaveBeenCalledTimes(2));
    expect(download.mock.calls.map((c) => (c[2] as { open: boolean }).open)).toEqual([false, true]);
  });
});

describe("MessageFileView", () => {
  const withFile = (name: string) => aMessage({ file: aFile({ name, url: "/api/workspaces/w1/chat/messages/m1/file" }) });

  it.each([
    ["photo.png", ".bv-image img"],
    ["clip.webm", ".bv-media video"],
    ["Voice note 0m07s.webm", ".bv-media.bv-media-audio audio"],
    ["clip.mkv", ".bv-file"],
    ["notes.txt", ".bv-file"],
  ])("shows %s as %s", (name, selector) => {
    renderInChat(<MessageFileView m={withFile(name)} />, { api: api() });
    const element = document.querySelector(selector);
    expect(element).not.toBeNull();
    if (element?.tagName !== "DIV") expect(element?.getAttribute("src")).toBe("bvfile://localhost/workspaces/w1/chat/messages/m1/file");
  });

  it("falls back to the card after a load error, and shows cards only when inline media are off", () => {
    renderInChat(<MessageFileView m={withFile("photo.png")} />, { api: api() });
    fireEvent.error(document.querySelector(".bv-image img")!);
    expect(document.querySelector(".bv-image")).toBeNull();
    expect(document.querySelector(".bv-file")?.getAttribute("data-kind")).toBe("image");
    cleanup();
    renderInChat(<MessageFileView m={withFile("photo.png")} />, {
      api: api(),
      state: (s) => ({ ...s, prefs: { prefs: { messages: { inlineMedia: false } } } as never }),
    });
    expect(document.querySelector(".bv-image")).toBeNull();
    expect(screen.getByText("Image · 1.0 KB")).toBeInTheDocument();
  });

  it("offers Preview only for files the viewer shows; the card's main button opens or previews", async () => {
    download.mockResolvedValue("/d/x");
    renderInChat(<MessageFileView m={withFile("deck.pptx")} />, { api: api() });
    expect(screen.queryByRole("button", { name: "Preview" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /deck\.pptx/ }));
    await waitFor(() => expect(download).toHaveBeenCalledWith("/workspaces/w1/chat/messages/m1/file", "deck.pptx", expect.objectContaining({ open: true })));
    cleanup();
    renderInChat(<MessageFileView m={withFile("clip.mkv")} />, { api: api() });
    expect(screen.queryByRole("button", { name: "Preview" })).toBeNull();
    cleanup();
    serve("hello");
    renderInChat(<MessageFileView m={withFile("notes.txt")} />, { api: api() });
    fireEvent.click(screen.getByRole("button", { name: "Preview" }));
    await waitFor(() => expect(screen.getByRole("dialog")).toHaveTextContent("hello"), { timeout: 5000 });
  });
});
