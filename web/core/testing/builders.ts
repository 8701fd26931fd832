// Small record builders for tests: sensible defaults, override what matters.

import type {
  ApiReply,
} from "../api";
import type {
  Channel,
  LinkEntry,
  ListPage,
  MemberEntry,
  Message,
  MessageFile,
  Person,
  Reminder,
  ScheduledMessage,
  User,
  Workspace,
} from "../records";

const T0 = "2025-01-01T09:00:00.000Z";

export function aUser(over: Partial<User> = {}): User {
  return { id: "u1", email: "ana@example.com", name: "Ana Ito", ...over };
}

export function aWorkspace(over: Partial<Workspace> = {}): Workspace {
  return { id: "w1", name: "Harbour", slug: "harbour", role: "member", ...over };
}

export function aPerson(over: Partial<Person> = {}): Person {
  return {
    userId: "u1",
    name: "Ana Ito",
    image: null,
    title: null,
    level: 0,
    role: "member",
    online: false,
    status: null,
    custom: null,
    away: false,
    timezone: null,
    ...over,
  };
}

export function aMember(over: Partial<MemberEntry> = {}): MemberEntry {
  return { ...aPerson(), channelRole: "member", ...over };
}

export function aChannel(over: Partial<Channel> = {}): Channel {
  return {
    id: "c1",
    kind: "channel",
    name: "general",
    topic: null,
    isPrivate: false,
    isMember: true,
    archived: false,
    isDefault: false,
    memberIds: ["u1"],
    createdById: "u1",
    muted: false,
    notify: "default",
    unreadCount: 0,
    mentionCount: 0,
    lastReadAt: null,
    lastMessageAt: null,
    createdAt: T0,
    ...over,
  };
}

export function aFile(over: Partial<MessageFile> = {}): MessageFile {
  return { name: "report.pdf", size: 1024, url: "/api/workspaces/w1/chat/messages/m1/file", ...over };
}

export function aMessage(over: Partial<Message> = {}): Message {
  return {
    id: "m1",
    channelId: "c1",
    threadId: null,
    body: "hello",
    kind: "text",
    payload: null,
    file: null,
    senderId: "u1",
    sender: { name: "Ana Ito" },
    reactions: [],
    replyCount: 0,
    replyUsers: [],
    lastReplyAt: null,
    editedAt: null,
    deleted: false,
    pinned: null,
    createdAt: T0,
    ...over,
  };
}

export function aLink(over: Partial<LinkEntry> = {}): LinkEntry {
  return { url: "https://example.com/", senderId: "u1", messageId: "m1", createdAt: T0, ...over };
}

export function aReminder(over: Partial<Reminder> = {}): Reminder {
  return { id: "r1", remindAt: T0, message: aMessage(), ...over };
}

export function aScheduled(over: Partial<ScheduledMessage> = {}): ScheduledMessage {
  return { id: "s1", channelId: "c1", threadId: null, body: "later", sendAt: T0, failedAt: null, error: null, ...over };
}

export function aPage<T>(items: T[], over: Partial<ListPage<T>> = {}): ListPage<T> {
  return { items, nextCursor: null, ...over };
}

/** A host reply carrying the service envelope {"data": …}. */
export function okReply(data?: unknown, status = 200): ApiReply {
  return { status, body: data === undefined ? "" : JSON.stringify({ data }) };
}

/** A host reply carrying a failed envelope. */
export function errorReply(status: number, message?: string, code?: string): ApiReply {
  return { status, body: JSON.stringify({ message, error: code }) };
}
