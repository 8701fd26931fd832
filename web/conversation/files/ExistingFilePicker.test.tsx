import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ListPage, SharedFile } from "../../core/records";
import { aChannel } from "../../core/testing/builders";
import { fakeApi, renderInChat } from "../../core/testing/chatView";
import { deferred } from "../../core/testing/deferred";
import { ExistingFilePicker } from "./ExistingFilePicker";

const file = (n: number, name = `file${n}.pdf`): SharedFile => ({
  messageId: `m${n}`,
  name,
  size: 1024,
  senderId: "u9",
  senderName: "Dev Shah",
  channelId: "c1",
  createdAt: "2026-03-01T10:00:00.000Z",
});
const page = (items: SharedFile[]): ListPage<SharedFile> => ({ items, nextCursor: null });

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function picker(api: ReturnType<typeof fakeApi>, onPick = vi.fn(), onOpenChange = vi.fn()) {
  renderInChat(<ExistingFilePicker open onOpenChange={onOpenChange} onPick={onPick} onUpload={() => {}} />, {
    api,
    state: (s) => ({ ...s, channels: { c1: aChannel({ id: "c1", name: "design" }) } }),
  });
  return { onPick, onOpenChange };
}

describe("ExistingFilePicker", () => {
  it("asks at once for no query, then once 250 ms after the last key, and shows only the latest answer", async () => {
    const answers = [deferred<ListPage<SharedFile>>(), deferred<ListPage<SharedFile>>(), deferred<ListPage<SharedFile>>()];
    let n = 0;
    const api = fakeApi({ allFiles: () => answers[n++].promise });
    picker(api);
    expect(api.allFiles).toHaveBeenCalledWith({ q: undefined });
    const search = screen.getByPlaceholderText("Search files");
    fireEvent.change(search, { target: { value: "de" } });
    act(() => void vi.advanceTimersByTime(200));
    fireEvent.change(search, { target: { value: " deck " } });
    act(() => void vi.advanceTimersByTime(249));
    expect(api.allFiles).toHaveBeenCalledTimes(1);
    act(() => void vi.advanceTimersByTime(1));
    expect(api.allFiles).toHaveBeenLastCalledWith({ q: "deck" });
    await act(async () => answers[1].resolve(page([file(2, "deck.pdf")])));
    await act(async () => answers[0].resolve(page([file(1, "old.pdf")])));
    expect(screen.getByText("deck.pdf")).toBeInTheDocument();
    expect(screen.queryByText("old.pdf")).toBeNull();
    expect(screen.getByText("Dev Shah · #design · ", { exact: false })).toBeInTheDocument();
  });

  it("takes at most ten files, filters by kind, and closing clears the choice", async () => {
    const files = [...Array.from({ length: 11 }, (_, i) => file(i)), file(20, "chart.png")];
    const api = fakeApi({ allFiles: async () => page(files) });
    const { onPick } = picker(api);
    await act(async () => {});
    for (let i = 0; i < 11; i++) fireEvent.click(screen.getByRole("option", { name: new RegExp(`file${i}\\.pdf`) }));
    expect(screen.getAllByRole("option", { selected: true })).toHaveLength(10);
    fireEvent.click(screen.getByRole("tab", { name: "Images" }));
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual([expect.stringContaining("chart.png")]);
    fireEvent.click(screen.getByRole("button", { name: "Insert 10" }));
    expect(onPick.mock.calls[0][0]).toHaveLength(10);
    fireEvent.click(screen.getByRole("tab", { name: "All" }));
    expect(screen.queryAllByRole("option", { selected: true })).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Insert" })).toBeDisabled();
  });

  it("says when nothing matches, and shows a failure in place", async () => {
    const api = fakeApi({ allFiles: async ({ q }: { q?: string }) => (q ? page([]) : Promise.reject(new Error(""))) });
    picker(api);
    await act(async () => {});
    expect(screen.getByText("Could not load your files.")).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText("Search files"), { target: { value: "zzz" } });
    await act(async () => void vi.advanceTimersByTime(250));
    expect(screen.getByText("No files match “zzz”.")).toBeInTheDocument();
  });
});
