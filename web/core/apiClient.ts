// The REST surface of one workspace. Holds no state: create it as often as needed.

import { ApiError, apiCall, apiCallShaped, formQuery, formUpload, encodeQueryValue, queryString } from "./api";
import type {
  ActivityItem,
  ActivityUnread,
  AroundPage,
  Channel,
  ChannelKind,
  ChannelRole,
  EditEntry,
  FilesPage,
  LinkEntry,
  LinkPreview,
  LinksPage,
  ListPage,
  MemberEntry,
  Message,
  MessagePage,
  NewerPage,
  NotifyLevel,
  Person,
  PersonProfile,
  Preferences,
  Profile,
  Reminder,
  ScheduledMessage,
  SharedFile,
  ThreadPage,
  ThreadSummary,
  UploadTarget,
} from "./records";
import { abortUpload, forgetUpload, throwIfCancelled, uploadBlob, type PartRecord } from "./uploadBlob";

/** A time sent to the service: a Date, or an ISO text passed on as it is. */
export type TimeInput = Date | string;

function iso(time: TimeInput): string {
  return typeof time === "string" ? time : time.toISOString();
}

function isList<T>(data: unknown): data is T[] {
  return Array.isArray(data);
}

function isListPage<T>(data: unknown): data is ListPage<T> {
  return typeof data === "object" && data !== null && Array.isArray((data as { items?: unknown }).items);
}

/** A bare list (an older service) or a list page. */
function isListOrPage<T>(data: unknown): data is T[] | ListPage<T> {
  return isList<T>(data) || isListPage<T>(data);
}

function containsFolded(text: string | null | undefined, needle: string | undefined): boolean {
  if (!needle) return true;
  return (text ?? "").toLowerCase().includes(needle.toLowerCase());
}

function hasItems(list: readonly string[] | undefined): list is readonly string[] {
  return list !== undefined && list.length > 0;
}

function isNotFound(error: unknown): boolean {
  return error instanceof ApiError && error.status === 404;
}

function isLinksAnswer(data: unknown): data is LinkEntry[] | LinksPage {
  return isList(data) || (typeof data === "object" && data !== null && isList((data as { links?: unknown }).links));
}

/** Channels answered either as a bare list or as a page. */
function channelItems(answer: Channel[] | ListPage<Channel>): Channel[] {
  return Array.isArray(answer) ? answer : answer.items;
}

export interface PeopleQuery {
  limit?: number;
  cursor?: string | null;
  q?: string;
  ids?: readonly string[];
}

export interface ConversationQuery {
  kind?: ChannelKind;
  limit?: number;
  cursor?: string | null;
  ids?: readonly string[];
}

export interface SearchQuery {
  q?: string;
  limit?: number;
  cursor?: string | null;
}

export interface NewChannel {
  name: string;
  topic: string | null;
  isPrivate: boolean;
  memberIds: string[];
}

export type NotificationChange = { muted: boolean } | { notify: NotifyLevel };

export interface NewPoll {
  question: string;
  options: string[];
  multiple: boolean;
  threadId?: string | null;
}

export interface ShareOptions {
  uploadId: string;
  threadId?: string | null;
  body?: string;
  onProgress?: (sent: number, total: number) => void;
  /** The bytes are with the service; it is now storing the file. */
  onStored?: () => void;
  /** Calls the share off until its bytes are stored; it then fails with "cancelled". */
  signal?: AbortSignal;
}

export interface NewCall {
  userIds: string[];
  emails: string[];
  title?: string;
  minutes: number;
  /** Null (or absent) for a call that starts now. */
  startsAt?: TimeInput | null;
}

export type PauseChange = { minutes: number } | { until: TimeInput } | Record<string, never>;

export interface SearchFilters {
  from?: string | null;
  in?: string | null;
  after?: string | null;
  before?: string | null;
}

export function createApiClient(workspaceId: string) {
  const chat = `/workspaces/${workspaceId}/chat`;
  const get = <T>(path: string) => apiCall<T>("GET", path);
  // Answers whose shape the client itself works on: anything else fails as an ApiError.
  const getList = <T>(path: string) => apiCallShaped("GET", path, isList<T>);
  const getListOrPage = <T>(path: string) => apiCallShaped("GET", path, isListOrPage<T>);
  const getPage = <T>(path: string) => apiCallShaped("GET", path, isListPage<T>);
  const post = <T = void>(path: string, body: unknown) => apiCall<T>("POST", path, body);
  const patch = <T = void>(path: string, body: unknown) => apiCall<T>("PATCH", path, body);
  const put = <T = void>(path: string, body: unknown) => apiCall<T>("PUT", path, body);
  const del = (path: string) => apiCall<void>("DELETE", path);
  const channel = (channelId: string) => `${chat}/channels/${channelId}`;
  const message = (messageId: string) => `${chat}/messages/${messageId}`;
  const enc = encodeURIComponent;

  const client = {
    ticket: () => post<{ ticket: string }>(`${chat}/ws-ticket`, {}),

    person: (userId: string) => get<PersonProfile>(`${chat}/people/${enc(userId)}`),

    myProfile: () => get<Profile>("/me/profile"),

    updateProfile: (changes: Partial<Profile>) => patch<Profile>("/me/profile", changes),

    uploadPhoto: (file: Blob) => formUpload<{ image?: string | null }>("/me/avatar", file),

    removePhoto: () => del("/me/avatar"),

    phoneShown: async () => {
      const answer = await get<{ showPhone?: unknown } | undefined>("/me/public-profile");
      return Boolean(answer?.showPhone);
    },

    showPhone: (on: boolean) => patch("/me/public-profile", { showPhone: on }),

    people: () => get<Person[]>(`${chat}/people`),

    peoplePage: async ({ limit, cursor, q, ids }: PeopleQuery = {}): Promise<ListPage<Person>> => {
      const query = queryString({ limit: limit ?? 50, cursor, q, ids: ids?.join(",") });
      const answer = await getListOrPage<Person>(`${chat}/people${query}`);
      if (isListPage<Person>(answer)) return answer;
      const items = answer.filter(
        (p) => (!hasItems(ids) || ids.includes(p.userId)) && containsFolded(p.name, q),
      );
      return { items, nextCursor: null, total: items.length };
    },

    channels: (archived?: boolean) =>
      get<Channel[] | ListPage<Channel>>(archived ? `${chat}/channels?archived=1` : `${chat}/channels`),

    conversations: async ({ kind, limit, cursor, ids }: ConversationQuery = {}): Promise<ListPage<Channel>> => {
      const byIds = hasItems(ids);
      const query = queryString({
        kind,
        limit: byIds ? undefined : (limit ?? 50),
        cursor,
        ids: ids?.join(","),
      });
      const answer = await getListOrPage<Channel>(`${chat}/channels${query}`);
      if (isListPage<Channel>(answer)) return answer;
      const items = byIds
        ? answer.filter((c) => ids.includes(c.id))
        : answer.filter((c) => c.isMember && !c.archived && (!kind || c.kind === kind));
      return { items, nextCursor: null };
    },

    browse: async ({ q, limit, cursor }: SearchQuery = {}): Promise<ListPage<Channel>> => {
      try {
        return await getPage<Channel>(`${chat}/channels/browse${queryString({ q, limit: limit ?? 50, cursor })}`);
      } catch (e) {
        if (!isNotFound(e)) throw e;
      }
      // A service without the browse route: pick the public channels from the full list.
      const all = channelItems(await getListOrPage<Channel>(`${chat}/channels`));
      const items = all
        .filter((c) => c.kind === "channel" && !c.isPrivate && !c.archived && containsFolded(c.name, q))
        .sort((a, b) => (a.name ?? "").localeCompare(b.name ?? ""));
      return { items, nextCursor: null };
    },

    members: async (channelId: string, { q, limit, cursor }: SearchQuery = {}): Promise<ListPage<MemberEntry>> => {
      try {
        return await getPage<MemberEntry>(
          `${channel(channelId)}/members${queryString({ q, limit: limit ?? 50, cursor })}`,
        );
      } catch (e) {
        if (!isNotFound(e)) throw e;
      }
      // A service without the members route: join the conversation's member ids with the people list.
      const [channels, people] = await Promise.all([
        getListOrPage<Channel>(`${chat}/channels`),
        getList<Person>(`${chat}/people`),
      ]);
      const memberIds = new Set(channelItems(channels).find((c) => c.id === channelId)?.memberIds ?? []);
      const items = people.filter((p) => memberIds.has(p.userId) && containsFolded(p.name, q));
      return { items, nextCursor: null, total: items.length };
    },

    createChannel: ({ name, topic, isPrivate, memberIds }: NewChannel) =>
      post<Channel>(`${chat}/channels`, { name, topic, isPrivate, memberIds }),

    updateChannel: (channelId: string, { topic }: { topic: string | null }) => patch(channel(channelId), { topic }),

    archive: (channelId: string, on: boolean) =>
      post(`${channel(channelId)}/${on ? "archive" : "unarchive"}`, {}),

    join: (channelId: string) => post(`${channel(channelId)}/join`, {}),

    leave: (channelId: string, admin?: string) => post(`${channel(channelId)}/leave`, admin ? { admin } : {}),

    setChannelRole: (channelId: string, userId: string, role: ChannelRole) =>
      patch(`${channel(channelId)}/members/${enc(userId)}`, { role }),

    removeMember: (channelId: string, userId: string) => del(`${channel(channelId)}/members/${enc(userId)}`),

    addMembers: (channelId: string, userIds: string[]) => post(`${channel(channelId)}/members`, { userIds }),

    channelNotifications: (channelId: string, change: NotificationChange) =>
      patch(`${channel(channelId)}/notifications`, change),

    markRead: (channelId: string) => post(`${channel(channelId)}/read`, {}),

    openDm: (userIds: string[]) => post<Channel>(`${chat}/dms`, { userIds }),

    messages: (channelId: string, before?: string) =>
      get<MessagePage>(`${channel(channelId)}/messages${before ? `?before=${before}` : ""}`),

    newer: (channelId: string, after: string) =>
      get<NewerPage>(`${channel(channelId)}/messages${queryString({ after, limit: 50 })}`),

    around: (messageId: string) => get<AroundPage>(`${message(messageId)}/around`),

    send: (channelId: string, body: string, threadId?: string | null, clientId?: string) =>
      post<Message>(`${channel(channelId)}/messages`, {
        body,
        threadId: threadId || null,
        ...(clientId ? { clientId } : {}),
      }),

    edit: (messageId: string, body: string) => patch(message(messageId), { body }),

    edits: (messageId: string) => get<{ previous: EditEntry[] }>(`${message(messageId)}/edits`),

    remove: (messageId: string) => del(message(messageId)),

    react: (messageId: string, emoji: string) => post(`${message(messageId)}/reactions`, { emoji }),

    forward: (messageId: string, channelId: string, comment?: string) =>
      post(`${message(messageId)}/forward`, { channelId, ...(comment ? { comment } : {}) }),

    markUnread: (channelId: string, messageId: string) => post(`${channel(channelId)}/unread`, { messageId }),

    save: (messageId: string, on: boolean) =>
      on ? put(`${message(messageId)}/save`, {}) : del(`${message(messageId)}/save`),

    saved: () => get<Message[]>(`${chat}/saved`),

    pin: (messageId: string, on: boolean) =>
      on ? put(`${message(messageId)}/pin`, {}) : del(`${message(messageId)}/pin`),

    pins: (channelId: string) => get<Message[]>(`${channel(channelId)}/pins`),

    thread: async (messageId: string, before?: string): Promise<ThreadPage> => {
      const page = await get<Omit<ThreadPage, "hasMore"> & { hasMore?: boolean }>(
        `${message(messageId)}/thread${queryString({ limit: 50, before })}`,
      );
      return { ...page, hasMore: page.hasMore ?? false };
    },

    threadRead: (messageId: string) => post(`${message(messageId)}/thread/read`, {}),

    threads: (cursor?: string | null) =>
      get<ListPage<ThreadSummary>>(`${chat}/threads${queryString({ cursor, limit: 20 })}`),

    createPoll: (channelId: string, { question, options, multiple, threadId }: NewPoll) =>
      post<Message>(`${channel(channelId)}/polls`, { question, options, multiple, threadId: threadId || null }),

    votePoll: (messageId: string, optionIds: string[]) =>
      post<Message>(`${message(messageId)}/poll/vote`, { optionIds }),

    closePoll: (messageId: string) => post<Message>(`${message(messageId)}/poll/close`, {}),

    shareFile: async (channelId: string, file: File, options: ShareOptions): Promise<Message> => {
      const { uploadId, threadId, body, onProgress, onStored, signal } = options;
      // A cancel reaches the host at once, whatever step the share is in, so
      // an upload opened meanwhile is refused there.
      const stop = () => abortUpload(uploadId);
      signal?.addEventListener("abort", stop);
      let engineRan = false;
      try {
        throwIfCancelled(signal);
        const target = await post<UploadTarget>(`${channel(channelId)}/uploads`, {
          name: file.name,
          size: file.size,
          ...(threadId ? { threadId } : {}),
        });
        const uploadPath = `${chat}/uploads/${enc(target.token)}`;
        let parts: PartRecord[];
        try {
          throwIfCancelled(signal);
          engineRan = true;
          parts = await uploadBlob(
            uploadId,
            file,
            {
              parts: target.parts,
              partSize: target.partSize,
              apiPath: target.parts ? null : uploadPath,
              contentType: target.contentType,
            },
            onProgress,
            signal,
          );
          throwIfCancelled(signal);
        } catch (e) {
          del(uploadPath).catch(() => {});
          throw e;
        }
        onStored?.();
        return await post<Message>(`${channel(channelId)}/uploads/complete`, {
          token: target.token,
          ...(target.parts ? { parts } : {}),
          ...(body ? { body } : {}),
        });
      } finally {
        signal?.removeEventListener("abort", stop);
        // The engine forgets its own marks; one left by a cancel before it ran is dropped here.
        if (signal?.aborted && !engineRan) forgetUpload(uploadId);
      }
    },

    attachExisting: (
      channelId: string,
      messageId: string,
      { body, threadId }: { body?: string | null; threadId?: string | null } = {},
    ) =>
      post<Message>(`${channel(channelId)}/messages/share`, {
        messageId,
        body: body || null,
        threadId: threadId || null,
        clientId: crypto.randomUUID(),
      }),

    allFiles: ({ q, cursor, limit }: SearchQuery = {}) =>
      get<ListPage<SharedFile>>(`${chat}/files${queryString({ q, cursor, limit: limit ?? 30 })}`),

    files: (channelId: string, before?: string) =>
      get<FilesPage>(`${channel(channelId)}/files${before ? `?before=${before}` : ""}`),

    links: (channelId: string) => get<LinkEntry[]>(`${channel(channelId)}/links`),

    linksPage: async (channelId: string, before?: string | null): Promise<LinksPage> => {
      const answer = await apiCallShaped(
        "GET",
        `${channel(channelId)}/links${queryString({ limit: 40, before })}`,
        isLinksAnswer,
      );
      return Array.isArray(answer) ? { links: answer, hasMore: false, nextBefore: null } : answer;
    },

    linkPreview: async (url: string) =>
      (await get<LinkPreview | null | undefined>(`${chat}/link-preview?url=${encodeQueryValue(url)}`)) ?? null,

    activity: (cursor?: string | null) =>
      get<ListPage<ActivityItem>>(`${chat}/activity${queryString({ cursor, limit: 30 })}`),

    activityUnread: () => get<ActivityUnread>(`${chat}/activity/unread`),

    activitySeen: () => post(`${chat}/activity/seen`, {}),

    remind: (messageId: string, at: TimeInput) => post(`${message(messageId)}/reminder`, { at: iso(at) }),

    reminders: () => get<Reminder[]>(`${chat}/reminders`),

    unremind: (id: string) => del(`${chat}/reminders/${id}`),

    schedule: (channelId: string, body: string, sendAt: TimeInput, threadId?: string | null) =>
      post(`${channel(channelId)}/scheduled`, { body, sendAt: iso(sendAt), threadId: threadId || null }),

    scheduled: () => get<ScheduledMessage[]>(`${chat}/scheduled`),

    reschedule: (id: string, { body, sendAt }: { body?: string; sendAt?: TimeInput }) =>
      patch(`${chat}/scheduled/${id}`, {
        ...(body !== undefined ? { body } : {}),
        ...(sendAt !== undefined ? { sendAt: iso(sendAt) } : {}),
      }),

    unschedule: (id: string) => del(`${chat}/scheduled/${id}`),

    velmoCalendar: () => get<{ connected: boolean }>(`${chat}/velmo/calendar`),

    startVelmo: (channelId: string, { userIds, emails, title, minutes, startsAt }: NewCall) =>
      post<{ meetLink: string }>(`${channel(channelId)}/velmo`, {
        userIds,
        emails,
        ...(title && title.trim() !== "" ? { title } : {}),
        minutes,
        startsAt: startsAt ? iso(startsAt) : null,
      }),

    preferences: () => get<Preferences>(`${chat}/preferences`),

    updatePreferences: (change: Record<string, Record<string, unknown>>) =>
      patch<Preferences>(`${chat}/preferences`, change),

    pause: (change: PauseChange) => {
      const body = "until" in change ? { until: iso(change.until) } : change;
      return post<Preferences>(`${chat}/preferences/pause`, body);
    },

    focus: (minutes: number | null) => post<Preferences>(`${chat}/preferences/focus`, { minutes }),

    search: (q: string, filters: SearchFilters = {}) => {
      const pairs: Array<[string, string]> = [];
      if (q.trim() !== "") pairs.push(["q", q]);
      for (const key of ["from", "in", "after", "before"] as const) {
        const value = filters[key];
        if (value) pairs.push([key, String(value)]);
      }
      return get<Message[]>(`${chat}/search?${formQuery(pairs)}`);
    },

    filePath: (url: string) => url.replace(/^\/api(?=\/|$)/, ""),
  };
  return client;
}

export type ApiClient = ReturnType<typeof createApiClient>;
