import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "./api";
import { OTHER_WORKSPACE_TEXT, REFRESH_AFTER_MS, TYPING_SHOWN_MS } from "./chatSession";
import { threadReadTimes } from "./chatState";
import type { Channel, Message } from "./records";
import { aChannel, aMessage, aPage, aPerson } from "./testing/builders";
import { chatSessionDriver, ME, somePrefs, WS } from "./testing/chatSessionDriver";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2025-03-03T12:00:00.000Z"));
  threadReadTimes.clear();
});
afterEach(() => vi.useRealTimers());

const settle = () => vi.advanceTimersByTimeAsync(0);

const general = aChannel({ id: "c-general", isDefault: true, name: "general", memberIds: [ME, "u2"] });
const design = aChannel({ id: "c-design", name: "design", memberIds: [ME, "u2"] });
const dm = aChannel({ id: "d-ben", kind: "dm", name: null, memberIds: [ME, "u2"] });
const group = aChannel({ id: "d-crew", kind: "dm", name: null, memberIds: [ME, "u2", "u3"] });
const parentByMe = aMessage({ id: "p-mine", channelId: "c-general", senderId: ME, replyCount: 1 });
const parentOther = aMessage({ id: "p-other", channelId: "c-general", senderId: "u3", replyCount: 1, body: "plans" });

/** A session loaded with four conversations, Ben and Chloé known, c-general active with two thread parents loaded. */
async function loaded({ focused = true, prefs = somePrefs() } = {}) {
  const d = chatSessionDriver({ focused });
  d.api.conversations.mockImplementation(async (q) => {
    if (q?.kind === "channel") return aPage([general, design]);
    if (q?.kind === "dm") return aPage([dm, group]);
    return aPage((q?.ids ?? []).map((id) => aChannel({ id, threadUnreadCount: 1 })));
  });
  d.api.peoplePage.mockResolvedValue(
    aPage([aPerson({ userId: ME, name: "Ana" }), aPerson({ userId: "u2", name: "Ben" }), aPerson({ userId: "u3", name: "Chloé" })]),
  );
  d.api.preferences.mockResolvedValue(prefs);
  d.start();
  await settle();
  d.store.dispatch({ type: "page", channelId: "c-general", messages: [parentByMe, parentOther], hasMore: false, older: false });
  await vi.advanceTimersByTimeAsync(2 * REFRESH_AFTER_MS);
  d.actions.length = 0;
  d.api.conversations.mockClear();
  d.api.activityUnread.mockClear();
  return d;
}

const from = (over: Partial<Message>) => aMessage({ id: "m-new", senderId: "u2", sender: { name: "Ben" }, body: "hi", ...over });

describe("ChatSession \"chat.message\"", () => {
  type Row = {
    name: string;
    message: Partial<Message>;
    notify?: boolean;
    focused?: boolean;
    actions: string[];
    notified: boolean;
    activity: boolean;
    refreshes?: boolean;
  };
  it.each<Row>([
    { name: "own message", message: { senderId: ME }, notify: false, actions: ["upsert", "typingDone"], notified: false, activity: false },
    {
      name: "in the open conversation, focused",
      message: { channelId: "c-general" },
      notify: true,
      actions: ["upsert", "typingDone"],
      notified: false,
      activity: true,
    },
    {
      name: "in the open conversation, window not focused",
      message: { channelId: "c-general" },
      notify: true,
      focused: false,
      actions: ["upsert", "typingDone", "unread"],
      notified: true,
      activity: true,
    },
    {
      name: "a plain channel message elsewhere",
      message: { channelId: "c-design" },
      notify: false,
      actions: ["upsert", "typingDone", "unread"],
      notified: false,
      activity: false,
    },
    {
      name: "a mention elsewhere",
      message: { channelId: "c-design", body: `<@${ME}> look` },
      notify: true,
      actions: ["upsert", "typingDone", "unread"],
      notified: true,
      activity: true,
    },
    {
      name: "a reply in a thread the user started",
      message: { channelId: "c-general", threadId: "p-mine" },
      notify: true,
      focused: false,
      actions: ["upsert", "typingDone", "threadReply"],
      notified: true,
      activity: true,
      refreshes: true,
    },
    {
      name: "a reply in a thread the user never joined",
      message: { channelId: "c-general", threadId: "p-other" },
      notify: false,
      actions: ["upsert", "typingDone"],
      notified: false,
      activity: false,
    },
    {
      name: "a reply that names the user",
      message: { channelId: "c-general", threadId: "p-other", body: `<@${ME}> ?` },
      notify: false,
      actions: ["upsert", "typingDone", "threadReply"],
      notified: false,
      activity: true,
      refreshes: true,
    },
    {
      // Whether the user follows it is the service's to say: the conversation comes again with its counts.
      name: "a reply whose parent is not loaded",
      message: { channelId: "c-design", threadId: "p-far", body: `<@${ME}>` },
      notify: true,
      actions: ["upsert", "typingDone"],
      notified: true,
      activity: true,
      refreshes: true,
    },
  ])("$name", async ({ message, notify = false, focused = true, actions, notified, activity, refreshes = false }) => {
    const d = await loaded({ focused });
    d.socket.emit({ type: "chat.message", message: from(message), notify });
    await settle();
    expect(d.types()).toEqual(actions);
    expect(d.page.notify).toHaveBeenCalledTimes(notified ? 1 : 0);
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    expect(d.api.activityUnread).toHaveBeenCalledTimes(activity ? 1 : 0);
    expect(d.api.conversations.mock.calls.map(([q]) => q)).toEqual(refreshes ? [{ ids: [message.channelId] }] : []);
  });

  it("a followed reply whose parent is not loaded raises the thread count and the tray with the refreshed conversation", async () => {
    const d = await loaded({ focused: false });
    d.page.setUnread.mockClear();
    d.socket.emit({ type: "chat.message", message: from({ channelId: "c-design", threadId: "p-far" }), notify: false });
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    expect(d.store.state.channels["c-design"].threadUnreadCount).toBe(1);
    expect(d.page.setUnread.mock.calls.at(-1)).toEqual([1]);
  });

  it("counts a message elsewhere as unread, and as a mention when the service says notify", async () => {
    const d = await loaded();
    d.socket.emit({ type: "chat.message", message: from({ channelId: "c-design" }), notify: false });
    d.socket.emit({ type: "chat.message", message: from({ id: "m-2", channelId: "c-design" }), notify: true });
    d.socket.emit({ type: "chat.message", message: from({ id: "m-3", channelId: "d-ben" }), notify: false });
    expect(d.store.state.channels["c-design"]).toMatchObject({ unreadCount: 2, mentionCount: 1 });
    expect(d.store.state.channels["d-ben"]).toMatchObject({ unreadCount: 1, mentionCount: 1 });
  });

  it("a reply whose thread is open in the pane is read at once", async () => {
    const d = await loaded();
    d.store.dispatch({ type: "pane", pane: { kind: "thread", id: "p-mine" } });
    d.actions.length = 0;
    d.socket.emit({ type: "chat.message", message: from({ channelId: "c-design", threadId: "p-mine" }), notify: true });
    expect(d.api.threadRead).toHaveBeenCalledWith("p-mine");
    expect(d.types()).toEqual(["upsert", "typingDone"]);
    expect(d.page.notify).toHaveBeenCalledTimes(0);
  });

  it("fetches a conversation it does not know", async () => {
    const d = await loaded();
    d.socket.emit({ type: "chat.message", message: from({ channelId: "d-new" }), notify: true });
    await settle();
    expect(d.api.conversations).toHaveBeenCalledWith({ ids: ["d-new"] });
    expect(d.store.state.channels["d-new"]).toBeDefined();
  });

  it("leaves the user's own held-back file message to the upload queue", async () => {
    const d = await loaded();
    d.page.deferUpload.mockReturnValue(true);
    const file = { name: "a.png", size: 1, url: "/api/x" };
    d.socket.emit({ type: "chat.message", message: from({ senderId: ME, file }), notify: false });
    expect(d.actions).toEqual([]);
    d.socket.emit({ type: "chat.message", message: from({ senderId: "u2", file }), notify: false });
    expect(d.page.deferUpload).toHaveBeenCalledTimes(1);
  });

  it("keeps a reply's thread count when the thread was read after the refresh was asked", async () => {
    const d = await loaded({ focused: false });
    d.socket.emit({ type: "chat.message", message: from({ channelId: "c-general", threadId: "p-mine" }), notify: false });
    expect(d.store.state.channels["c-general"].threadUnreadCount).toBe(1);
    d.api.conversations.mockImplementation(async () => {
      threadReadTimes.set("c-general", Date.now() + 1);
      return aPage([aChannel({ ...general, threadUnreadCount: 5 })]);
    });
    d.store.dispatch({ type: "threadRead", channelId: "c-general", threadId: "p-mine" });
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    expect(d.store.state.channels["c-general"].threadUnreadCount).toBe(0);
  });

  it.each<[string, () => Promise<void>]>([
    ["kept, the service not reached", async () => {}],
    ["still on its way", () => new Promise<void>(() => {})],
  ])("keeps a reply's thread count at 0 when the thread was read before the refresh was asked, the read %s", async (_, answer) => {
    const d = await loaded();
    d.store.dispatch({ type: "thread", parent: parentByMe, replies: [from({ id: "r-0", channelId: "c-general", threadId: "p-mine" })], hasMore: false });
    d.socket.emit({ type: "chat.message", message: from({ channelId: "c-general", threadId: "p-mine" }), notify: false });
    expect(d.store.state.channels["c-general"].threadUnreadCount).toBe(1);
    d.api.threadRead.mockImplementationOnce(() => answer().then(() => Promise.reject(new ApiError(0, "Could not reach Torvane."))));
    d.session.markThreadRead("c-general", "p-mine");
    await settle();
    // The service has not taken the read: it still counts the reply.
    d.api.conversations.mockImplementation(async () => aPage([aChannel({ ...general, threadUnreadCount: 1 })]));
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    expect(d.api.conversations).toHaveBeenCalledWith({ ids: ["c-general"] });
    expect(d.store.state.channels["c-general"].threadUnreadCount).toBe(0);
  });

  it("refreshes a conversation once for a burst of replies", async () => {
    const d = await loaded({ focused: false });
    for (const id of ["r1", "r2", "r3"]) {
      d.socket.emit({ type: "chat.message", message: from({ id, channelId: "c-general", threadId: "p-mine" }), notify: false });
    }
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    expect(d.api.conversations).toHaveBeenCalledTimes(1);
    expect(d.api.activityUnread).toHaveBeenCalledTimes(1);
  });
});

describe("ChatSession notifications", () => {
  type Case = { name: string; message: Partial<Message>; title: string; text: string; kind: string; prefs?: object };
  it.each<Case>([
    { name: "a channel message", message: { channelId: "c-design", body: "lunch?" }, title: "Ben in #design", text: "lunch?", kind: "channels" },
    { name: "a direct message", message: { channelId: "d-ben", body: "psst" }, title: "Ben", text: "psst", kind: "dms" },
    { name: "a group message", message: { channelId: "d-crew", body: "all" }, title: "Ben", text: "all", kind: "groups" },
    { name: "a mention", message: { channelId: "c-design", body: `<@${ME}> and <@u3>` }, title: "Ben in #design", text: "@Ana and @Chloé", kind: "mentions" },
    { name: "a group mention", message: { channelId: "d-ben", body: "<!here> now" }, title: "Ben", text: "@here now", kind: "mentions" },
    { name: "a reply", message: { channelId: "c-design", threadId: "p-far", body: "re" }, title: "Ben in #design", text: "re", kind: "threads" },
    { name: "an unknown conversation", message: { channelId: "x-1", body: "who" }, title: "Ben", text: "who", kind: "dms" },
    { name: "a file", message: { channelId: "d-ben", body: "", file: { name: "plan.pdf", size: 1, url: "/api/f" } }, title: "Ben", text: "📎 plan.pdf", kind: "dms" },
    { name: "a forward", message: { channelId: "d-ben", body: null, kind: "forward" }, title: "Ben", text: "Forwarded a message", kind: "dms" },
    {
      name: "preview off",
      message: { channelId: "d-ben", body: "secret" },
      prefs: { notifications: { preview: false } },
      title: "Ben",
      text: "New message",
      kind: "dms",
    },
    {
      name: "a velmo now, preview off",
      message: { channelId: "c-design", kind: "call", payload: { scheduled: false, startsAt: "2025-03-03T12:00:00.000Z" } as never },
      prefs: { notifications: { preview: false } },
      title: "Ben in #design",
      text: "Invited you to a velmo on Google Meet in #design",
      kind: "channels",
    },
    {
      name: "a scheduled meeting in a DM",
      message: { channelId: "d-ben", kind: "call", payload: { scheduled: true, startsAt: "2025-03-03T15:30:00.000Z" } as never },
      title: "Ben",
      text: "Invited you to a meeting Today, 3:30 PM",
      kind: "dms",
    },
  ])("$name", async ({ message, prefs, title, text, kind }) => {
    const d = await loaded({ prefs: somePrefs(prefs as never) });
    d.socket.emit({ type: "chat.message", message: from(message), notify: true });
    const [notice] = d.page.notify.mock.calls[0];
    expect({ ...notice, text: notice.text.replace(/[\u202f\u00a0]/g, " ") }).toEqual({
      title,
      text,
      kind,
      link: `velmo://message/${WS}/m-new`,
    });
  });

  it.each([
    ["a plain reminder", { body: "renew the permit" }, "Reminder: Ben", "renew the permit"],
    ["an empty one", { body: "" }, "Reminder: Ben", "a message"],
    ["a long one, cut by code point", { body: "a".repeat(139) + "😀😀" }, "Reminder: Ben", "a".repeat(139) + "😀"],
    ["from somebody unknown", { senderId: "u9", sender: { name: "Zed" }, body: "x" }, "Reminder: Zed", "x"],
  ])("\"chat.reminder\": %s", async (_, over, title, text) => {
    const d = await loaded();
    d.socket.emit({ type: "chat.reminder", message: from(over as Partial<Message>) });
    expect(d.page.notify).toHaveBeenCalledWith({ title, text, kind: null, link: `velmo://message/${WS}/m-new` }, expect.anything());
    const [toastText, action] = d.page.toastMail.mock.calls[0];
    expect(toastText).toBe(`Reminder · ${title.slice("Reminder: ".length)}: ${text}`);
    expect(action.label).toBe("View");
    // Lists of reminders load again: the service dropped the fired one.
    expect(d.store.state.remindersChanged).toBe(1);
  });

  it.each([
    ["a plain preview", { preview: "ship it" }, "Ben reacted", "👍 to “ship it”"],
    ["a cut-off mention at the end", { preview: "see <@u" }, "Ben reacted", "👍 to “see”"],
    ["an empty preview", { preview: "" }, "Ben reacted", "👍 to your message"],
    ["a long preview", { preview: "x".repeat(81) }, "Ben reacted", `👍 to “${"x".repeat(80)}…”`],
    ["a custom emoji", { emoji: ":bv-fire:" }, "Ben reacted", "on fire to “ship it”"],
    ["an unknown actor", { actorId: "u9", actorName: "Zed" }, "Zed reacted", "👍 to “ship it”"],
    ["nobody named", { actorId: "u9", actorName: "" }, "Someone reacted", "👍 to “ship it”"],
  ])("\"chat.reacted\": %s", async (_, over, title, text) => {
    const d = await loaded();
    const frame = { type: "chat.reacted", messageId: "m-5", channelId: "c-design", threadId: null, actorId: "u2", actorName: "Ben", emoji: "👍", preview: "ship it", notify: true, ...over };
    d.socket.emit(frame);
    const label = text.slice(0, text.lastIndexOf(" to "));
    expect(d.page.notify).toHaveBeenCalledWith({ title, text, kind: null, link: `velmo://message/${WS}/m-5` }, expect.anything());
    expect(d.page.toastMail.mock.calls[0][0]).toBe(`${title} ${label} to ${text.slice(label.length + 4)}`);
  });

  it("a reaction in the conversation being looked at neither notifies nor toasts, but refreshes the activity count", async () => {
    const d = await loaded();
    d.socket.emit({ type: "chat.reacted", messageId: "m-5", channelId: "c-general", threadId: null, actorId: "u2", emoji: "👍", preview: "", notify: true });
    d.socket.emit({ type: "chat.reacted", messageId: "m-6", channelId: "c-design", threadId: null, actorId: "u2", emoji: "👍", preview: "", notify: false });
    expect(d.page.notify).not.toHaveBeenCalled();
    expect(d.page.toastMail).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    expect(d.api.activityUnread).toHaveBeenCalledTimes(1);
  });

  it("the toast's View opens the message", async () => {
    const d = await loaded();
    d.api.around.mockResolvedValue({ channelId: "c-design", messages: [], hasMore: false, hasNewer: false, messageId: "m-new", replyId: null });
    d.socket.emit({ type: "chat.reminder", message: from({}) });
    d.page.toastMail.mock.calls[0][1].onClick();
    await settle();
    expect(d.store.state.active).toBe("c-design");
  });

  it("a clicked notification opens its message; another workspace's shows the hint; none after closing", async () => {
    const d = await loaded({ focused: false });
    d.api.around.mockResolvedValue({ channelId: "d-ben", messages: [from({ channelId: "d-ben" })], hasMore: false, hasNewer: false, messageId: "m-new", replyId: null });
    d.socket.emit({ type: "chat.message", message: from({ channelId: "d-ben" }), notify: true });
    const [notice] = d.page.notify.mock.calls[0];
    d.page.clickNotification(notice.link!);
    await settle();
    expect(d.store.state.active).toBe("d-ben");
    expect(d.store.state.focus).toMatchObject({ channelId: "d-ben", messageId: "m-new" });

    d.page.clickNotification("velmo://message/ws-other/m-1");
    expect(d.page.toastError).toHaveBeenCalledWith(OTHER_WORKSPACE_TEXT);

    d.session.stop();
    d.page.clickNotification(notice.link!);
    await settle();
    expect(d.page.toastError).toHaveBeenCalledTimes(1);
  });
});

describe("ChatSession frames", () => {
  it("ready, presence, status, read, reactions and updates reach the store", async () => {
    const d = await loaded();
    d.socket.emit({ type: "ready", online: ["u2", 7] });
    d.socket.emit({ type: "chat.presence", userId: "u3", online: true });
    d.socket.emit({ type: "chat.status", userId: "u2", status: "dnd", away: true });
    d.socket.emit({ type: "chat.message", message: from({ channelId: "c-design" }), notify: true });
    d.socket.emit({ type: "chat.read", channelId: "c-design" });
    d.socket.emit({ type: "chat.reaction", messageId: "p-mine", channelId: "c-general", threadId: null, reactions: [{ emoji: "👍", count: 1, users: ["u2"] }] });
    d.socket.emit({ type: "chat.message.updated", message: { ...parentOther, body: "edited" } });
    const s = d.store.state;
    expect([...s.online]).toEqual(["u2", "u3"]);
    expect(s.people.u2).toMatchObject({ status: "dnd", away: true });
    expect(s.channels["c-design"]).toMatchObject({ unreadCount: 0, mentionCount: 0 });
    expect(s.messages["c-general"].map((m) => [m.id, m.reactions.length, m.body])).toEqual([
      ["p-mine", 1, "hello"],
      ["p-other", 0, "edited"],
    ]);
  });

  it("shows typing for 5 s after the last frame, and a message from the typist ends it", async () => {
    const d = await loaded();
    const typing = { type: "chat.typing", channelId: "c-design", threadId: null, userId: "u2", name: "Ben" };
    d.socket.emit(typing);
    await vi.advanceTimersByTimeAsync(TYPING_SHOWN_MS - 1000);
    d.socket.emit(typing);
    await vi.advanceTimersByTimeAsync(TYPING_SHOWN_MS - 1);
    expect(d.store.state.typing["c-design:"]).toHaveProperty("u2");
    await vi.advanceTimersByTimeAsync(1);
    expect(d.store.state.typing["c-design:"]).toBeUndefined();
    d.socket.emit(typing);
    d.socket.emit({ type: "chat.message", message: from({ channelId: "c-design" }), notify: false });
    expect(d.store.state.typing["c-design:"]).toBeUndefined();
  });

  it("frames that are not well formed change nothing", async () => {
    const d = await loaded();
    const before = d.store.state;
    for (const frame of [
      { type: "chat.message", message: { id: 5 } },
      { type: "chat.presence", userId: null },
      { type: "chat.typing", channelId: "c1" },
      { type: "chat.reaction", messageId: "m", channelId: "c", reactions: "no" },
      { type: "chat.reminder", message: null },
      { type: "no.such.frame" },
    ]) {
      d.socket.emit(frame);
    }
    expect(d.store.state).toBe(before);
  });

  it("the service's \"removed\" shows the access screen; other refusals change nothing", async () => {
    const d = await loaded();
    d.socket.onRefused("forbidden");
    expect(d.view.reason).toBeNull();
    d.socket.onRefused("removed");
    expect(d.view.reason).toEqual({ kind: "removed" });
  });

  it("the activity count stops for good after a 404", async () => {
    const d = await loaded();
    d.api.activityUnread.mockRejectedValue(new ApiError(404, "Not found"));
    d.socket.emit({ type: "chat.reacted", messageId: "m", channelId: "c", notify: false });
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    d.socket.emit({ type: "chat.reacted", messageId: "m", channelId: "c", notify: false });
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    expect(d.api.activityUnread).toHaveBeenCalledTimes(1);
  });

  it("a burst of activity asks for the count once, and marks more only when the answer says so", async () => {
    const d = await loaded();
    d.api.activityUnread.mockResolvedValue({ count: 7, more: "yes" as never });
    for (let i = 0; i < 3; i++) d.socket.emit({ type: "chat.reacted", messageId: "m", channelId: "c", notify: false });
    await vi.advanceTimersByTimeAsync(REFRESH_AFTER_MS);
    expect(d.api.activityUnread).toHaveBeenCalledTimes(1);
    expect(d.store.state).toMatchObject({ activityUnread: 7, activityMore: true });
  });
});

describe("ChatSession read marking", () => {
  it("marks the open conversation read once the page has focus, even when no focus event came", async () => {
    const d = await loaded({ focused: false });
    d.socket.emit({ type: "chat.message", message: from({ channelId: "c-general" }), notify: true });
    expect(d.store.state.channels["c-general"].unreadCount).toBe(1);
    d.page.setDocumentFocus(true);
    d.page.press();
    expect(d.store.state.channels["c-general"]).toMatchObject({ unreadCount: 0, mentionCount: 0 });
    expect(d.actions.filter((a) => a.type === "read")).toHaveLength(1);
    // Once read, more key presses send nothing more.
    d.page.press();
    expect(d.actions.filter((a) => a.type === "read")).toHaveLength(1);
  });
});

describe("ChatSession reads and the stream", () => {
  const SEEN = "2025-03-03T11:00:00.000Z";
  const LATER = "2025-03-03T11:30:00.000Z";
  /** The lists as the service answers after a reconnection; c-general's last message at `last`. */
  const serveReload = (d: Awaited<ReturnType<typeof loaded>>, last: string, unread: number) =>
    d.api.conversations.mockImplementation(async (q) => {
      if (q?.kind === "channel") return aPage([aChannel({ ...general, lastMessageAt: last, unreadCount: unread }), design]);
      if (q?.kind === "dm") return aPage([dm, group]);
      return aPage<Channel>([]);
    });
  const reads = (d: Awaited<ReturnType<typeof loaded>>) => d.socket.send.mock.calls.filter(([f]) => f.channelId === "c-general").length;

  it("after a reconnection, reads the open conversation only once its newest page came", async () => {
    const d = await loaded();
    d.socket.status(true);
    d.socket.status(false);
    serveReload(d, LATER, 1);
    d.socket.send.mockClear();
    d.socket.status(true);
    d.socket.onReconnect();
    await settle();
    // The service counts Ben's post from the outage; nobody saw it yet.
    expect(d.store.state.channels["c-general"].unreadCount).toBe(1);
    expect(d.socket.send).not.toHaveBeenCalled();
    expect(d.of("read")).toHaveLength(0);
    // The view asks for the newest page, as it does whenever its conversation is not fresh.
    const missed = from({ id: "m-missed", channelId: "c-general", createdAt: LATER });
    d.store.dispatch({ type: "page", channelId: "c-general", messages: [parentByMe, parentOther, missed], hasMore: false, older: false });
    expect(d.socket.send).toHaveBeenCalledWith({ type: "read", channelId: "c-general" });
    expect(d.store.state.channels["c-general"].unreadCount).toBe(0);
  });

  type Case = [name: string, reconnects: boolean, serviceLast: string, sent: boolean];
  it.each<Case>([
    ["the stream comes up for the first time", false, SEEN, true],
    ["the stream comes back and the reload shows nothing newer", true, SEEN, true],
  ])("a read the stream could not take is kept until %s (sent: %s)", async (_, reconnects, serviceLast, sent) => {
    const d = await loaded({ focused: false });
    if (reconnects) d.socket.status(true);
    d.socket.emit({ type: "chat.message", message: from({ channelId: "c-general", createdAt: SEEN }), notify: false });
    if (reconnects) d.socket.status(false);
    d.socket.up = false;
    d.page.setDocumentFocus(true);
    d.page.focus();
    // Read here at once, though the frame was dropped.
    expect(reads(d)).toBe(1);
    expect(d.store.state.channels["c-general"].unreadCount).toBe(0);

    serveReload(d, serviceLast, 1);
    d.socket.up = true;
    d.socket.status(true);
    if (reconnects) d.socket.onReconnect();
    await settle();
    expect(reads(d)).toBe(sent ? 2 : 1);
    // Unsent, the service's count stands until the user sees what came.
    expect(d.store.state.channels["c-general"].unreadCount).toBe(sent ? 0 : 1);
    // Never twice.
    d.socket.status(false);
    d.socket.status(true);
    d.socket.onReconnect();
    await settle();
    expect(reads(d)).toBe(sent ? 2 : 1);
  });

  it.each<[string, string, boolean]>([
    ["nothing came after the read", SEEN, true],
  ])("a read the stream could not take is stored, and the next run sends it once the service answers, when %s", async (_, serviceLast, sent) => {
    const first = await loaded({ focused: false });
    first.socket.emit({ type: "chat.message", message: from({ channelId: "c-general", createdAt: SEEN }), notify: false });
    first.socket.up = false;
    first.page.setDocumentFocus(true);
    first.page.focus();
    expect(first.cache.saveReads.mock.calls.at(-1)).toEqual([{ conversations: { "c-general": SEEN }, threads: {} }]);
    first.session.stop();

    // A restart, or the workspace opened again after another one.
    const d = chatSessionDriver({ focused: false, reads: first.cache.saveReads.mock.calls.at(-1)![0] });
    d.api.conversations.mockImplementation(async (q) => {
      if (q?.kind === "channel") return aPage([aChannel({ ...general, lastMessageAt: serviceLast, unreadCount: 1 }), design]);
      if (q?.kind === "dm") return aPage([dm, group]);
      return aPage<Channel>([]);
    });
    d.socket.up = false;
    d.start();
    await settle();
    expect(d.socket.send).not.toHaveBeenCalled();
    d.socket.up = true;
    d.socket.status(true);
    await settle();
    expect(d.socket.send.mock.calls).toEqual(sent ? [[{ type: "read", channelId: "c-general" }]] : []);
    expect(d.store.state.channels["c-general"].unreadCount).toBe(sent ? 0 : 1);
    expect(d.cache.saveReads.mock.calls.at(-1)).toEqual([{ conversations: {}, threads: {} }]);
  });

  describe("a read kept while others posted after the message seen", () => {
    const seenOne = from({ id: "m-seen", channelId: "c-general", createdAt: SEEN });
    const PAGE_AFTER = "2025-03-03T11:10:00.000Z";
    /** c-general read with Ben's message on screen while the stream is down: the read is kept. */
    async function readWhileCut() {
      const d = await loaded({ focused: false });
      d.socket.status(true);
      d.socket.emit({ type: "chat.message", message: seenOne, notify: false });
      d.socket.status(false);
      d.socket.up = false;
      d.page.setDocumentFocus(true);
      d.page.focus();
      return d;
    }
    type Row = {
      name: string;
      restart: boolean;
      since: Array<Partial<Message>>;
      lastReadAt?: string;
      markedBefore: string | null;
      frame: boolean;
    };
    it.each<Row>([
      { name: "Ben posted, after a reconnection", restart: false, since: [{ id: "m-ben", createdAt: LATER }], markedBefore: "m-ben", frame: false },
      { name: "Ben posted, after a restart", restart: true, since: [{ id: "m-ben", createdAt: LATER }], markedBefore: "m-ben", frame: false },
      {
        name: "Ana's waiting message went first, then Ben posted",
        restart: false,
        since: [{ id: "m-ana", senderId: ME, createdAt: PAGE_AFTER }, { id: "m-ben", createdAt: LATER }],
        markedBefore: "m-ben",
        frame: false,
      },
      { name: "only Ana's waiting message went", restart: true, since: [{ id: "m-ana", senderId: ME, createdAt: LATER }], markedBefore: null, frame: true },
      { name: "the service has it read past it already", restart: false, since: [{ id: "m-ben", createdAt: LATER }], lastReadAt: PAGE_AFTER, markedBefore: null, frame: false },
    ])("$name: read up to the one seen", async ({ restart, since, lastReadAt, markedBefore, frame }) => {
      const first = await readWhileCut();
      expect(first.cache.saveReads.mock.calls.at(-1)).toEqual([{ conversations: { "c-general": SEEN }, threads: {} }]);

      const d = restart ? chatSessionDriver({ focused: false, reads: first.cache.saveReads.mock.calls.at(-1)![0] }) : first;
      if (restart) first.session.stop();
      const counted = (unread: number) => aChannel({ ...general, lastMessageAt: LATER, unreadCount: unread, lastReadAt: lastReadAt ?? "2025-03-03T10:00:00.000Z" });
      d.api.conversations.mockImplementation(async (q) => {
        if (q?.kind === "channel") return aPage([counted(1 + since.length), design]);
        if (q?.kind === "dm") return aPage([dm, group]);
        // Once read up to the one seen, the service counts only what came after it.
        return aPage([counted(since.filter((m) => m.senderId !== ME).length)]);
      });
      d.api.messages.mockResolvedValue({ messages: [parentByMe, seenOne, ...since.map((m) => from({ channelId: "c-general", ...m }))], hasMore: true });
      const markUnread = d.api.markUnread;
      d.socket.send.mockClear();
      d.socket.up = true;
      if (restart) d.start();
      d.socket.status(true);
      if (!restart) d.socket.onReconnect();
      await settle();
      expect(markUnread.mock.calls).toEqual(markedBefore ? [["c-general", markedBefore]] : []);
      expect(d.socket.send.mock.calls).toEqual(frame ? [[{ type: "read", channelId: "c-general" }]] : []);
      if (markedBefore) expect(d.store.state.channels["c-general"].unreadCount).toBe(1);
      if (frame) expect(d.store.state.channels["c-general"].unreadCount).toBe(0);
      expect(d.cache.saveReads.mock.calls.at(-1)).toEqual([{ conversations: {}, threads: {} }]);
    });

    it("the one seen further back than ten pages: the service's count stands and the read goes", async () => {
      const d = await readWhileCut();
      d.api.conversations.mockImplementation(async (q) => {
        if (q?.kind === "channel") return aPage([aChannel({ ...general, lastMessageAt: LATER, unreadCount: 900 }), design]);
        if (q?.kind === "dm") return aPage([dm, group]);
        return aPage<Channel>([]);
      });
      let n = 0;
      d.api.messages.mockClear();
      d.api.messages.mockImplementation(async () => ({ messages: [from({ id: `m-${++n}`, channelId: "c-general", createdAt: LATER })], hasMore: true }));
      d.socket.up = true;
      d.socket.status(true);
      d.socket.onReconnect();
      await settle();
      expect(d.api.messages).toHaveBeenCalledTimes(10);
      expect(d.api.markUnread).not.toHaveBeenCalled();
      expect(d.store.state.channels["c-general"].unreadCount).toBe(900);
      expect(d.cache.saveReads.mock.calls.at(-1)).toEqual([{ conversations: {}, threads: {} }]);
    });
  });

  describe("thread reads", () => {
    const reply = (over: Partial<Message>) => from({ id: "r-1", channelId: "c-general", threadId: "p-mine", createdAt: SEEN, ...over });
    /** c-general's thread p-mine open with one reply, read while the service cannot be reached. */
    async function readOffline(failure: unknown) {
      const d = await loaded();
      d.store.dispatch({ type: "thread", parent: parentByMe, replies: [reply({})], hasMore: false });
      d.api.threadRead.mockRejectedValueOnce(failure);
      d.session.markThreadRead("c-general", "p-mine");
      await settle();
      return d;
    }

    type Case = [name: string, replies: Array<Partial<Message>>, sent: boolean];
    it.each<Case>([
      ["nothing came after it", [{}], true],
      ["only the user replied after it", [{}, { id: "r-2", senderId: ME, createdAt: LATER }], true],
      ["someone else replied after it", [{}, { id: "r-2", createdAt: LATER }], false],
    ])("a thread read the service could not take is kept and sent once it answers, when %s", async (_, replies, sent) => {
      const d = await readOffline(new ApiError(0, "Could not reach Torvane."));
      expect(d.of("threadRead")).toEqual([{ type: "threadRead", channelId: "c-general", threadId: "p-mine" }]);
      expect(d.cache.saveReads.mock.calls.at(-1)).toEqual([{ conversations: {}, threads: { "p-mine": { channelId: "c-general", seen: SEEN } } }]);
      expect(d.api.conversations).not.toHaveBeenCalledWith({ ids: ["c-general"] });

      d.api.thread.mockResolvedValue({ parent: parentByMe, replies: replies.map(reply), hasMore: false });
      d.socket.status(false);
      d.socket.status(true);
      d.socket.onReconnect();
      await settle();
      expect(d.api.threadRead).toHaveBeenCalledTimes(sent ? 2 : 1);
      expect(d.api.conversations.mock.calls.some(([q]) => q?.ids?.[0] === "c-general")).toBe(sent);
      expect(d.cache.saveReads.mock.calls.at(-1)).toEqual([{ conversations: {}, threads: {} }]);
      // Never twice.
      d.socket.onReconnect();
      await settle();
      expect(d.api.threadRead).toHaveBeenCalledTimes(sent ? 2 : 1);
    });

    it("a thread read the service refused is not kept", async () => {
      const d = await readOffline(new ApiError(404, "That message is gone."));
      expect(d.cache.saveReads).not.toHaveBeenCalled();
      d.socket.onReconnect();
      await settle();
      expect(d.api.thread).not.toHaveBeenCalled();
      expect(d.api.threadRead).toHaveBeenCalledTimes(1);
    });

    it("a thread read that goes through tells the service and takes the conversation's counts from it", async () => {
      const d = await loaded();
      d.session.markThreadRead("c-general", "p-mine");
      await settle();
      expect(threadReadTimes.get("c-general")).toBe(Date.now());
      expect(d.api.threadRead).toHaveBeenCalledWith("p-mine");
      expect(d.api.conversations).toHaveBeenCalledWith({ ids: ["c-general"] });
      expect(d.types()).toEqual(["threadRead", "conversations"]);
      expect(d.cache.saveReads).not.toHaveBeenCalled();
    });
  });

  it("the stream coming back resumes the outbox", async () => {
    const d = await loaded();
    d.page.resumeOutbox.mockClear();
    d.socket.status(true);
    d.socket.status(false);
    d.socket.status(true);
    expect(d.page.resumeOutbox).toHaveBeenCalledTimes(2);
  });
});

describe("ChatSession tray", () => {
  const tray = (d: { page: { setUnread: { mock: { calls: number[][] } } } }) => d.page.setUnread.mock.calls.at(-1)?.[0];
  it.each<[string, Partial<Channel>, number]>([
    ["mentions and thread replies", { mentionCount: 2, threadUnreadCount: 3 }, 5],
    ["muted: its replies only", { mentionCount: 2, threadUnreadCount: 3, muted: true }, 3],
    ["archived: its mentions only", { mentionCount: 2, threadUnreadCount: 3, archived: true }, 2],
    ["no thread count from the service", { mentionCount: 2, threadUnreadCount: undefined }, 2],
    ["a plain unread message", { unreadCount: 4 }, 0],
  ])("%s", async (_, over, count) => {
    const d = await loaded();
    d.store.dispatch({ type: "conversations", channels: [aChannel({ ...design, ...over })] });
    expect(tray(d)).toBe(count);
  });

  it("sends the count only when it changes, and 0 when the workspace closes", async () => {
    const d = await loaded({ focused: false });
    d.page.setUnread.mockClear();
    d.socket.emit({ type: "chat.message", message: from({ channelId: "c-design" }), notify: false });
    expect(d.page.setUnread).not.toHaveBeenCalled();
    d.socket.emit({ type: "chat.message", message: from({ id: "m-2", channelId: "c-design" }), notify: true });
    expect(d.page.setUnread.mock.calls).toEqual([[1]]);
    d.session.stop();
    expect(d.page.setUnread.mock.calls).toEqual([[1], [0]]);
  });

  it("clears when opening a conversation reads its mention at once", async () => {
    const d = await loaded();
    d.store.dispatch({ type: "conversations", channels: [aChannel({ ...design, unreadCount: 1, mentionCount: 1 })] });
    expect(tray(d)).toBe(1);
    // The read is dispatched while the store still reports the opening.
    d.store.dispatch({ type: "open", id: "c-design" });
    expect(d.store.state.channels["c-design"].mentionCount).toBe(0);
    expect(tray(d)).toBe(0);
  });
});
