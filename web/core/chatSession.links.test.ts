import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OTHER_WORKSPACE_TEXT, REFRESH_AFTER_MS } from "./chatSession";
import { aChannel, aPage } from "./testing/builders";
import { chatSessionDriver, ME, WS } from "./testing/chatSessionDriver";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const settle = () => vi.advanceTimersByTimeAsync(0);

describe("ChatSession message links", () => {
  it("opens only the newest of the links waiting when the chat is ready", async () => {
    const d = chatSessionDriver();
    d.api.conversations.mockImplementation(async (q) =>
      aPage(q?.kind === "channel" ? [aChannel({ id: "c-general", isDefault: true, memberIds: [ME] })] : []),
    );
    d.api.around.mockResolvedValue({ channelId: "c-general", messages: [], hasMore: false, hasNewer: false, messageId: "m-3", replyId: null });
    for (const id of ["m-1", "m-2", "m-3"]) d.page.queueLink(`velmo://message/${WS}/${id}`);
    d.start();
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    expect(d.api.around.mock.calls.map(([id]) => id)).toEqual(["m-3"]);
    expect(d.store.state.focus).toMatchObject({ channelId: "c-general", messageId: "m-3" });

    // Once listening, each link the host announces is opened as it comes.
    d.page.queueLink(`velmo://message/${WS}/m-4`);
    await settle();
    expect(d.api.around.mock.calls.map(([id]) => id)).toEqual(["m-3", "m-4"]);
  });
});

describe("ChatSession links met in a message's text", () => {
  it.each([
    ["this workspace's", WS, true],
    ["another workspace's", "w2", false],
    ["a workspace whose id only differs in case", WS.toUpperCase(), false],
  ])("%s link opens its message only in its own workspace", async (_what, workspaceId, opens) => {
    const d = chatSessionDriver();
    d.api.around.mockResolvedValue({ channelId: "c-general", messages: [], hasMore: false, hasNewer: false, messageId: "m-9", replyId: null });
    d.start();
    await settle();
    d.session.openMessageLink(workspaceId, "m-9");
    await settle();
    expect(d.api.around.mock.calls.map(([id]) => id)).toEqual(opens ? ["m-9"] : []);
    expect(d.page.toastError).toHaveBeenCalledTimes(opens ? 0 : 1);
    if (!opens) expect(d.page.toastError).toHaveBeenCalledWith(OTHER_WORKSPACE_TEXT);
  });
});
