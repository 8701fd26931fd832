import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./bridge", async () => (await import("./testing/fakeBridge")).fakeBridgeModule);

import { ApiError } from "./api";
import { createApiClient, type ApiClient } from "./apiClient";
import { fakeBridge, type RecordedCall } from "./testing/fakeBridge";
import { aChannel, aLink, aMember, aMessage, aPage, aPerson, errorReply, okReply } from "./testing/builders";

const C = "/workspaces/w1/chat";
const UUID = expect.stringMatching(/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
const AT = new Date("2025-03-04T05:06:07.089Z");
const AT_ISO = "2025-03-04T05:06:07.089Z";

let api: ApiClient;
beforeEach(() => {
  fakeBridge.reset();
  // Data every method accepts, list pages included.
  fakeBridge.answer("api_request", okReply({ items: [], nextCursor: null, links: [] }));
  api = createApiClient("w1");
});

type Row = [string, (api: ApiClient) => Promise<unknown>, string, string, unknown?];

// (method, arguments) → (HTTP method, path, body); every call goes as `api_request`.
const requests: Row[] = [
  ["ticket", (a) => a.ticket(), "POST", `${C}/ws-ticket`, {}],
  ["person", (a) => a.person("u 1/x"), "GET", `${C}/people/u%201%2Fx`],
  ["myProfile", (a) => a.myProfile(), "GET", "/me/profile"],
  ["updateProfile", (a) => a.updateProfile({ name: "Ana", phone: null }), "PATCH", "/me/profile", { name: "Ana", phone: null }],
  ["removePhoto", (a) => a.removePhoto(), "DELETE", "/me/avatar"],
  ["phoneShown", (a) => a.phoneShown(), "GET", "/me/public-profile"],
  ["showPhone", (a) => a.showPhone(true), "PATCH", "/me/public-profile", { showPhone: true }],
  ["people", (a) => a.people(), "GET", `${C}/people`],
  ["peoplePage defaults", (a) => a.peoplePage(), "GET", `${C}/people?limit=50`],
  [
    "peoplePage all keys",
    (a) => a.peoplePage({ ids: ["a", "b"], q: "an na", cursor: "k1", limit: 10 }),
    "GET",
    `${C}/people?limit=10&cursor=k1&q=an%20na&ids=a%2Cb`,
  ],
  ["channels", (a) => a.channels(), "GET", `${C}/channels`],
  ["channels archived", (a) => a.channels(true), "GET", `${C}/channels?archived=1`],
  ["conversations defaults", (a) => a.conversations(), "GET", `${C}/channels?limit=50`],
  [
    "conversations kind",
    (a) => a.conversations({ kind: "dm", limit: 20, cursor: "k" }),
    "GET",
    `${C}/channels?kind=dm&limit=20&cursor=k`,
  ],
  ["conversations ids", (a) => a.conversations({ ids: ["a", "b"], limit: 5 }), "GET", `${C}/channels?ids=a%2Cb`],
  ["browse defaults", (a) => a.browse(), "GET", `${C}/channels/browse?limit=50`],
  ["browse all keys", (a) => a.browse({ q: "de", limit: 5, cursor: "k" }), "GET", `${C}/channels/browse?q=de&limit=5&cursor=k`],
  ["members defaults", (a) => a.members("c1"), "GET", `${C}/channels/c1/members?limit=50`],
  ["members all keys", (a) => a.members("c1", { q: "an", limit: 5, cursor: "k" }), "GET", `${C}/channels/c1/members?q=an&limit=5&cursor=k`],
  [
    "createChannel",
    (a) => a.createChannel({ name: "design", topic: null, isPrivate: true, memberIds: ["u2"] }),
    "POST",
    `${C}/channels`,
    { name: "design", topic: null, isPrivate: true, memberIds: ["u2"] },
  ],
  ["updateChannel", (a) => a.updateChannel("c1", { topic: "Launch" }), "PATCH", `${C}/channels/c1`, { topic: "Launch" }],
  ["archive on", (a) => a.archive("c1", true), "POST", `${C}/channels/c1/archive`, {}],
  ["archive off", (a) => a.archive("c1", false), "POST", `${C}/channels/c1/unarchive`, {}],
  ["join", (a) => a.join("c1"), "POST", `${C}/channels/c1/join`, {}],
  ["leave", (a) => a.leave("c1"), "POST", `${C}/channels/c1/leave`, {}],
  ["leave naming an admin", (a) => a.leave("c1", "u2"), "POST", `${C}/channels/c1/leave`, { admin: "u2" }],
  ["setChannelRole", (a) => a.setChannelRole("c1", "u@2", "admin"), "PATCH", `${C}/channels/c1/members/u%402`, { role: "admin" }],
  ["removeMember", (a) => a.removeMember("c1", "u@2"), "DELETE", `${C}/channels/c1/members/u%402`],
  ["addMembers", (a) => a.addMembers("c1", ["u2", "u3"]), "POST", `${C}/channels/c1/members`, { userIds: ["u2", "u3"] }],
  ["channelNotifications muted", (a) => a.channelNotifications("c1", { muted: true }), "PATCH", `${C}/channels/c1/notifications`, { muted: true }],
  ["channelNotifications notify", (a) => a.channelNotifications("c1", { notify: "mentions" }), "PATCH", `${C}/channels/c1/notifications`, { notify: "mentions" }],
  ["markRead", (a) => a.markRead("c1"), "POST", `${C}/channels/c1/read`, {}],
  ["openDm", (a) => a.openDm(["u2"]), "POST", `${C}/dms`, { userIds: ["u2"] }],
  ["messages", (a) => a.messages("c1"), "GET", `${C}/channels/c1/messages`],
  ["messages before", (a) => a.messages("c1", "m9"), "GET", `${C}/channels/c1/messages?before=m9`],
  ["newer", (a) => a.newer("c1", "m9"), "GET", `${C}/channels/c1/messages?after=m9&limit=50`],
  ["around", (a) => a.around("m9"), "GET", `${C}/messages/m9/around`],
  ["send", (a) => a.send("c1", "hi"), "POST", `${C}/channels/c1/messages`, { body: "hi", threadId: null }],
  ["send in a thread with a client id", (a) => a.send("c1", "hi", "m1", "k1"), "POST", `${C}/channels/c1/messages`, { body: "hi", threadId: "m1", clientId: "k1" }],
  ["edit", (a) => a.edit("m1", "fixed"), "PATCH", `${C}/messages/m1`, { body: "fixed" }],
  ["edits", (a) => a.edits("m1"), "GET", `${C}/messages/m1/edits`],
  ["remove", (a) => a.remove("m1"), "DELETE", `${C}/messages/m1`],
  ["react", (a) => a.react("m1", ":bv-party:"), "POST", `${C}/messages/m1/reactions`, { emoji: ":bv-party:" }],
  ["forward", (a) => a.forward("m1", "c2"), "POST", `${C}/messages/m1/forward`, { channelId: "c2" }],
  ["forward with a comment", (a) => a.forward("m1", "c2", "look"), "POST", `${C}/messages/m1/forward`, { channelId: "c2", comment: "look" }],
  ["markUnread", (a) => a.markUnread("c1", "m1"), "POST", `${C}/channels/c1/unread`, { messageId: "m1" }],
  ["save on", (a) => a.save("m1", true), "PUT", `${C}/messages/m1/save`, {}],
  ["save off", (a) => a.save("m1", false), "DELETE", `${C}/messages/m1/save`],
  ["saved", (a) => a.saved(), "GET", `${C}/saved`],
  ["pin on", (a) => a.pin("m1", true), "PUT", `${C}/messages/m1/pin`, {}],
  ["pin off", (a) => a.pin("m1", false), "DELETE", `${C}/messages/m1/pin`],
  ["pins", (a) => a.pins("c1"), "GET", `${C}/channels/c1/pins`],
  ["thread", (a) => a.thread("m1"), "GET", `${C}/messages/m1/thread?limit=50`],
  ["thread before", (a) => a.thread("m1", "m0"), "GET", `${C}/messages/m1/thread?limit=50&before=m0`],
  ["threadRead", (a) => a.threadRead("m1"), "POST", `${C}/messages/m1/thread/read`, {}],
  ["threads", (a) => a.threads(), "GET", `${C}/threads?limit=20`],
  ["threads cursor", (a) => a.threads("k"), "GET", `${C}/threads?cursor=k&limit=20`],
  [
    "createPoll",
    (a) => a.createPoll("c1", { question: "Lunch?", options: ["Yes", "No"], multiple: false }),
    "POST",
    `${C}/channels/c1/polls`,
    { question: "Lunch?", options: ["Yes", "No"], multiple: false, threadId: null },
  ],
  ["votePoll", (a) => a.votePoll("m1", ["o1", "o2"]), "POST", `${C}/messages/m1/poll/vote`, { optionIds: ["o1", "o2"] }],
  ["closePoll", (a) => a.closePoll("m1"), "POST", `${C}/messages/m1/poll/close`, {}],
  [
    "attachExisting",
    (a) => a.attachExisting("c1", "m1", { body: "", threadId: null }),
    "POST",
    `${C}/channels/c1/messages/share`,
    { messageId: "m1", body: null, threadId: null, clientId: UUID },
  ],
  [
    "attachExisting with text in a thread",
    (a) => a.attachExisting("c1", "m1", { body: "see", threadId: "m0" }),
    "POST",
    `${C}/channels/c1/messages/share`,
    { messageId: "m1", body: "see", threadId: "m0", clientId: UUID },
  ],
  ["allFiles defaults", (a) => a.allFiles(), "GET", `${C}/files?limit=30`],
  ["allFiles empty q", (a) => a.allFiles({ q: "", cursor: "k", limit: 10 }), "GET", `${C}/files?cursor=k&limit=10`],
  ["allFiles q", (a) => a.allFiles({ q: "deck" }), "GET", `${C}/files?q=deck&limit=30`],
  ["files", (a) => a.files("c1"), "GET", `${C}/channels/c1/files`],
  ["files before", (a) => a.files("c1", "m9"), "GET", `${C}/channels/c1/files?before=m9`],
  ["links", (a) => a.links("c1"), "GET", `${C}/channels/c1/links`],
  ["linksPage", (a) => a.linksPage("c1"), "GET", `${C}/channels/c1/links?limit=40`],
  ["linksPage before", (a) => a.linksPage("c1", "k"), "GET", `${C}/channels/c1/links?limit=40&before=k`],
  [
    "linkPreview",
    (a) => a.linkPreview("https://example.com/a?b=1&c=2"),
    "GET",
    `${C}/link-preview?url=https%3A%2F%2Fexample%2Ecom%2Fa%3Fb%3D1%26c%3D2`,
  ],
  ["activity", (a) => a.activity(), "GET", `${C}/activity?limit=30`],
  ["activity cursor", (a) => a.activity("k"), "GET", `${C}/activity?cursor=k&limit=30`],
  ["activityUnread", (a) => a.activityUnread(), "GET", `${C}/activity/unread`],
  ["activitySeen", (a) => a.activitySeen(), "POST", `${C}/activity/seen`, {}],
  ["remind", (a) => a.remind("m1", AT), "POST", `${C}/messages/m1/reminder`, { at: AT_ISO }],
  ["reminders", (a) => a.reminders(), "GET", `${C}/reminders`],
  ["unremind", (a) => a.unremind("r1"), "DELETE", `${C}/reminders/r1`],
  ["schedule", (a) => a.schedule("c1", "later", AT), "POST", `${C}/channels/c1/scheduled`, { body: "later", sendAt: AT_ISO, threadId: null }],
  ["schedule in a thread", (a) => a.schedule("c1", "later", AT_ISO, "m1"), "POST", `${C}/channels/c1/scheduled`, { body: "later", sendAt: AT_ISO, threadId: "m1" }],
  ["scheduled", (a) => a.scheduled(), "GET", `${C}/scheduled`],
  ["reschedule", (a) => a.reschedule("s1", { body: "b", sendAt: AT }), "PATCH", `${C}/scheduled/s1`, { body: "b", sendAt: AT_ISO }],
  ["reschedule the time only", (a) => a.reschedule("s1", { sendAt: AT }), "PATCH", `${C}/scheduled/s1`, { sendAt: AT_ISO }],
  ["reschedule the text only", (a) => a.reschedule("s1", { body: "b" }), "PATCH", `${C}/scheduled/s1`, { body: "b" }],
  ["unschedule", (a) => a.unschedule("s1"), "DELETE", `${C}/scheduled/s1`],
  ["velmoCalendar", (a) => a.velmoCalendar(), "GET", `${C}/velmo/calendar`],
  [
    "startVelmo now",
    (a) => a.startVelmo("c1", { userIds: ["u2"], emails: ["g@x.org"], title: "  ", minutes: 30, startsAt: null }),
    "POST",
    `${C}/channels/c1/velmo`,
    { userIds: ["u2"], emails: ["g@x.org"], minutes: 30, startsAt: null },
  ],
  [
    "startVelmo later",
    (a) => a.startVelmo("c1", { userIds: [], emails: [], title: "Sync", minutes: 45, startsAt: AT }),
    "POST",
    `${C}/channels/c1/velmo`,
    { userIds: [], emails: [], title: "Sync", minutes: 45, startsAt: AT_ISO },
  ],
  ["preferences", (a) => a.preferences(), "GET", `${C}/preferences`],
  [
    "updatePreferences",
    (a) => a.updatePreferences({ appearance: { density: "compact" } }),
    "PATCH",
    `${C}/preferences`,
    { appearance: { density: "compact" } },
  ],
  ["pause minutes", (a) => a.pause({ minutes: 60 }), "POST", `${C}/preferences/pause`, { minutes: 60 }],
  ["pause until", (a) => a.pause({ until: AT }), "POST", `${C}/preferences/pause`, { until: AT_ISO }],
  ["pause resume", (a) => a.pause({}), "POST", `${C}/preferences/pause`, {}],
  ["focus", (a) => a.focus(25), "POST", `${C}/preferences/focus`, { minutes: 25 }],
  ["focus end", (a) => a.focus(null), "POST", `${C}/preferences/focus`, { minutes: null }],
  ["search", (a) => a.search("budget plan"), "GET", `${C}/search?q=budget+plan`],
  ["search keeps the untrimmed text", (a) => a.search(" a b "), "GET", `${C}/search?q=+a+b+`],
  ["search blank", (a) => a.search("   "), "GET", `${C}/search?`],
  [
    "search with filters in order",
    (a) => a.search("x", { before: "2025-02-01", in: "c1", from: "u2", after: "" }),
    "GET",
    `${C}/search?q=x&from=u2&in=c1&before=2025-02-01`,
  ],
  ["search three dots", (a) => a.search("wait..."), "GET", `${C}/search?q=wait%2E%2E%2E`],
];

/** The client, noting the name of every member a call reads. */
function noting(client: ApiClient, read: string[]): ApiClient {
  return new Proxy(client, {
    get(target, name, receiver) {
      read.push(String(name));
      return Reflect.get(target, name, receiver);
    },
  });
}

describe("createApiClient requests", () => {
  it.each(requests)("%s", async (name, call, method, path, body) => {
    const read: string[] = [];
    await call(noting(api, read));
    // Each row calls the method it is named after, and only that one.
    expect(read).toEqual([name.split(" ")[0]]);
    expect(fakeBridge.calls).toEqual<RecordedCall[]>([
      { cmd: "api_request", args: { method, path, body: body === undefined ? null : body } },
    ]);
  });

  it("uploadPhoto sends the picture to /me/avatar as a form upload", async () => {
    fakeBridge.answer("api_form_upload", okReply({ image: "https://img/p.png" }));
    const answer = await api.uploadPhoto(new Blob([new Uint8Array([9])], { type: "image/jpeg" }));
    expect(answer).toEqual({ image: "https://img/p.png" });
    expect(fakeBridge.calls).toEqual([
      { cmd: "api_form_upload", bytes: new Uint8Array([9]), headers: { "x-path": "/me/avatar", "x-content-type": "image/jpeg" } },
    ]);
  });

  it.each([
    ["/api/workspaces/w1/chat/messages/m1/file", "/workspaces/w1/chat/messages/m1/file"],
    ["/workspaces/w1/x", "/workspaces/w1/x"],
    ["/apiary/x", "/apiary/x"],
  ])("filePath of %s is %s without a request", (url, path) => {
    expect(api.filePath(url)).toBe(path);
    expect(fakeBridge.calls).toEqual([]);
  });

  it("covers every method of the client", () => {
    const tested = new Set(requests.map(([name]) => name.split(" ")[0]));
    for (const extra of ["uploadPhoto", "filePath", "shareFile"]) tested.add(extra);
    expect(Object.keys(api).sort()).toEqual([...tested].sort());
  });

  it("puts no two dots in a row into any query it builds", async () => {
    await api.peoplePage({ q: "a..b", cursor: "..", ids: ["x..y"] });
    await api.allFiles({ q: "v1..2" });
    await api.linkPreview("https://example.com/a/../b");
    for (const call of fakeBridge.calls) expect(call.args!.path).not.toContain("..");
  });
});

describe("answers", () => {
  it.each<[string, unknown, boolean]>([
    ["true", { showPhone: true }, true],
    ["a truthy value", { showPhone: 1 }, true],
    ["false", { showPhone: false }, false],
    ["a missing field", {}, false],
    ["no data", undefined, false],
  ])("phoneShown is %s for %j", async (_name, data, expected) => {
    fakeBridge.answer("api_request", okReply(data));
    await expect(api.phoneShown()).resolves.toBe(expected);
  });

  it("thread fills a missing hasMore with false and keeps a given one", async () => {
    fakeBridge.answer("api_request", okReply({ parent: aMessage(), replies: [] }));
    await expect(api.thread("m1")).resolves.toEqual({ parent: aMessage(), replies: [], hasMore: false });
    fakeBridge.answer("api_request", okReply({ parent: aMessage(), replies: [], hasMore: true }));
    await expect(api.thread("m1")).resolves.toMatchObject({ hasMore: true });
  });

  it("linkPreview answers null when the service has no preview", async () => {
    fakeBridge.answer("api_request", okReply(null));
    await expect(api.linkPreview("https://x.org")).resolves.toBeNull();
    fakeBridge.answer("api_request", okReply());
    await expect(api.linkPreview("https://x.org")).resolves.toBeNull();
  });
});

describe("bare-array answers of an older service", () => {
  const people = [
    aPerson({ userId: "a", name: "Ana Ito" }),
    aPerson({ userId: "b", name: "Bo Lind" }),
    aPerson({ userId: "c", name: "Ana Berg" }),
  ];

  it.each([
    ["no filter", {}, ["a", "b", "c"]],
    ["q, case-insensitively", { q: "ANA" }, ["a", "c"]],
    ["ids", { ids: ["b", "c"] }, ["b", "c"]],
    ["ids and q", { ids: ["b", "c"], q: "ana" }, ["c"]],
  ])("peoplePage keeps people by %s", async (_name, query, ids) => {
    fakeBridge.answer("api_request", okReply(people));
    const page = await api.peoplePage(query);
    expect(page).toEqual({ items: people.filter((p) => ids.includes(p.userId)), nextCursor: null, total: ids.length });
  });

  const conversations = [
    aChannel({ id: "c1" }),
    aChannel({ id: "c2", isMember: false }),
    aChannel({ id: "c3", archived: true }),
    aChannel({ id: "d1", kind: "dm", name: null }),
    aChannel({ id: "d2", kind: "dm", name: null, isMember: false }),
  ];

  it.each([
    ["membership and archive state", {}, ["c1", "d1"]],
    ["kind", { kind: "dm" as const }, ["d1"]],
    ["ids alone", { ids: ["c2", "c3", "zz"] }, ["c2", "c3"]],
  ])("conversations keeps conversations by %s", async (_name, query, ids) => {
    fakeBridge.answer("api_request", okReply(conversations));
    const page = await api.conversations(query);
    expect(page).toEqual({ items: conversations.filter((c) => ids.includes(c.id)), nextCursor: null });
  });

  it("linksPage wraps a bare list", async () => {
    fakeBridge.answer("api_request", okReply([aLink()]));
    await expect(api.linksPage("c1")).resolves.toEqual({ links: [aLink()], hasMore: false, nextBefore: null });
  });

  it.each<[string, (a: ApiClient) => Promise<unknown>, unknown]>([
    ["peoplePage", (a) => a.peoplePage(), aPage([aPerson()], { nextCursor: "k", total: 9 })],
    ["conversations", (a) => a.conversations(), aPage([aChannel()], { nextCursor: "k" })],
    ["linksPage", (a) => a.linksPage("c1"), { links: [aLink()], hasMore: true, nextBefore: "k" }],
  ])("%s passes a list page on unchanged", async (_name, call, page) => {
    fakeBridge.answer("api_request", okReply(page));
    await expect(call(api)).resolves.toEqual(page);
  });
});

/** Answers api_request by its path without the query; any other path is a 500. */
function routes(table: Record<string, () => unknown>) {
  fakeBridge.on("api_request", ({ args }) => {
    const path = String(args!.path).split("?")[0];
    const route = table[path];
    return route ? route() : errorReply(500, "unexpected " + path);
  });
}

describe("fallbacks on a 404", () => {
  const all = [
    aChannel({ id: "c1", name: "random" }),
    aChannel({ id: "c2", name: "Design" }),
    aChannel({ id: "c3", name: "design-private", isPrivate: true }),
    aChannel({ id: "c4", name: "design-old", archived: true }),
    aChannel({ id: "d1", kind: "dm", name: null }),
    aChannel({ id: "c5", name: "announcements", isMember: false }),
    aChannel({ id: "c6", name: null }),
  ];

  it("browse answers public, unarchived channels sorted by name", async () => {
    routes({ [`${C}/channels/browse`]: () => errorReply(404), [`${C}/channels`]: () => okReply(all) });
    const page = await api.browse();
    expect(page.items.map((c) => c.id)).toEqual(["c6", "c5", "c2", "c1"]);
    expect(page.nextCursor).toBeNull();
    expect(fakeBridge.calls.map((c) => c.args!.path)).toEqual([`${C}/channels/browse?limit=50`, `${C}/channels`]);
  });

  it("browse filters the fallback by q, case-insensitively", async () => {
    routes({ [`${C}/channels/browse`]: () => errorReply(404), [`${C}/channels`]: () => okReply(all) });
    await expect(api.browse({ q: "DES" })).resolves.toEqual({ items: [all[1]], nextCursor: null });
  });

  it("members answers the conversation's members from the people list", async () => {
    const people = [
      aPerson({ userId: "u1", name: "Ana Ito" }),
      aPerson({ userId: "u2", name: "Bo Lind" }),
      aPerson({ userId: "u3", name: "Cy Ana" }),
    ];
    routes({
      [`${C}/channels/c1/members`]: () => errorReply(404),
      [`${C}/channels/gone/members`]: () => errorReply(404),
      [`${C}/channels`]: () => okReply([aChannel({ id: "c1", memberIds: ["u1", "u3"] })]),
      [`${C}/people`]: () => okReply(people),
    });
    await expect(api.members("c1")).resolves.toEqual({ items: [people[0], people[2]], nextCursor: null, total: 2 });
    await expect(api.members("c1", { q: "cy" })).resolves.toEqual({ items: [people[2]], nextCursor: null, total: 1 });
    await expect(api.members("gone")).resolves.toEqual({ items: [], nextCursor: null, total: 0 });
  });

  it("members answers the page of a service that has the route", async () => {
    const page = aPage([aMember()], { total: 1 });
    routes({ [`${C}/channels/c1/members`]: () => okReply(page) });
    await expect(api.members("c1")).resolves.toEqual(page);
    expect(fakeBridge.calls).toHaveLength(1);
  });

  it.each<[string, (a: ApiClient) => Promise<unknown>]>([
    ["browse", (a) => a.browse()],
    ["members", (a) => a.members("c1")],
  ])("%s passes any other failure on", async (_name, call) => {
    fakeBridge.answer("api_request", errorReply(403, "No."));
    const error = await call(api).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status: 403, message: "No." });
    expect(fakeBridge.calls).toHaveLength(1);
  });
});

describe("a success without the data the client works on", () => {
  // Empty body, an envelope without data, a page where a list belongs, a list where a page belongs.
  const EMPTY = { status: 200, body: "" };
  const NO_DATA = okReply({});
  const A_PAGE = okReply(aPage([aPerson()]));

  it.each<[string, (a: ApiClient) => Promise<unknown>, Record<string, () => unknown>, number]>([
    ["peoplePage, an empty body", (a) => a.peoplePage(), { [`${C}/people`]: () => EMPTY }, 200],
    ["peoplePage, no data", (a) => a.peoplePage(), { [`${C}/people`]: () => NO_DATA }, 200],
    ["peoplePage, a 204", (a) => a.peoplePage(), { [`${C}/people`]: () => ({ status: 204, body: "" }) }, 204],
    ["conversations, an empty body", (a) => a.conversations(), { [`${C}/channels`]: () => EMPTY }, 200],
    ["conversations, a page without items", (a) => a.conversations(), { [`${C}/channels`]: () => okReply({ nextCursor: null }) }, 200],
    ["browse, no data", (a) => a.browse(), { [`${C}/channels/browse`]: () => NO_DATA }, 200],
    ["members, a bare list", (a) => a.members("c1"), { [`${C}/channels/c1/members`]: () => okReply([aMember()]) }, 200],
    [
      "the members fallback, a people page",
      (a) => a.members("c1"),
      {
        [`${C}/channels/c1/members`]: () => errorReply(404),
        [`${C}/channels`]: () => okReply([aChannel({ id: "c1" })]),
        [`${C}/people`]: () => A_PAGE,
      },
      200,
    ],
    [
      "the members fallback, no channels",
      (a) => a.members("c1"),
      {
        [`${C}/channels/c1/members`]: () => errorReply(404),
        [`${C}/channels`]: () => EMPTY,
        [`${C}/people`]: () => okReply([aPerson()]),
      },
      200,
    ],
    [
      "the browse fallback, no channels",
      (a) => a.browse(),
      { [`${C}/channels/browse`]: () => errorReply(404), [`${C}/channels`]: () => NO_DATA },
      200,
    ],
    ["linksPage, no data", (a) => a.linksPage("c1"), { [`${C}/channels/c1/links`]: () => NO_DATA }, 200],
  ])("%s fails as an ApiError with the status, never a TypeError", async (_name, call, table, status) => {
    routes(table);
    const error = await call(api).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status, message: `Request failed (${status})` });
  });
});

describe("shareFile", () => {
  const file = new File([new Uint8Array(10)], "deck.pdf", { type: "application/pdf" });

  it("creates the upload, streams the bytes to the upload path and completes it", async () => {
    routes({
      [`${C}/channels/c1/uploads/complete`]: () => okReply(aMessage({ id: "m7" })),
      [`${C}/channels/c1/uploads`]: () => okReply({ token: "t/1", contentType: "application/pdf" }),
    });
    fakeBridge.answer("upload_finish", { status: 200, body: "" });
    const stored = vi.fn();
    const message = await api.shareFile("c1", file, { uploadId: "up1", body: "here", onStored: stored });
    expect(message).toMatchObject({ id: "m7" });
    expect(stored).toHaveBeenCalledTimes(1);
    const requests = fakeBridge.callsOf("api_request").map((c) => c.args);
    expect(requests).toEqual([
      { method: "POST", path: `${C}/channels/c1/uploads`, body: { name: "deck.pdf", size: 10 } },
      { method: "POST", path: `${C}/channels/c1/uploads/complete`, body: { token: "t/1", body: "here" } },
    ]);
    expect(fakeBridge.callsOf("upload_open")[0].args).toEqual({
      uploadId: "up1",
      url: null,
      apiPath: `${C}/uploads/t%2F1`,
      contentType: "application/pdf",
      total: 10,
    });
  });

  it("sends the thread on create and the part records on complete for a part upload", async () => {
    routes({
      [`${C}/channels/c1/uploads/complete`]: () => okReply(aMessage()),
      [`${C}/channels/c1/uploads`]: () =>
        okReply({ token: "t1", parts: ["https://s/1", "https://s/2"], partSize: 6, contentType: "application/pdf" }),
    });
    fakeBridge.on("upload_part", ({ headers }) => `etag-${headers!["x-part"]}`);
    await api.shareFile("c1", file, { uploadId: "up1", threadId: "m1", body: "" });
    const requests = fakeBridge.callsOf("api_request").map((c) => c.args!.body);
    expect(requests).toEqual([
      { name: "deck.pdf", size: 10, threadId: "m1" },
      { token: "t1", parts: [{ n: 1, etag: "etag-1" }, { n: 2, etag: "etag-2" }] },
    ]);
    expect(fakeBridge.callsOf("upload_open")).toHaveLength(0);
  });

  it("deletes the pending upload and fails with the upload's error", async () => {
    routes({
      [`${C}/uploads/t1`]: () => okReply(),
      [`${C}/channels/c1/uploads`]: () => okReply({ token: "t1", contentType: "application/pdf" }),
    });
    fakeBridge.fail("upload_open", "Files up to 500 MB.");
    const stored = vi.fn();
    const error = await api.shareFile("c1", file, { uploadId: "up1", onStored: stored }).catch((e: unknown) => e);
    expect(error).toMatchObject({ status: 0, message: "Files up to 500 MB." });
    expect(stored).not.toHaveBeenCalled();
    expect(fakeBridge.callsOf("api_request").map((c) => c.args)).toEqual([
      { method: "POST", path: `${C}/channels/c1/uploads`, body: { name: "deck.pdf", size: 10 } },
      { method: "DELETE", path: `${C}/uploads/t1`, body: null },
    ]);
  });
});
