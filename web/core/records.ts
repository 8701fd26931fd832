// The service's JSON records as the client reads and writes them. Field names
// are the service's. Times are fixed-width ISO-8601 UTC texts, so comparing the
// texts orders them.

export type IsoTime = string;

/** The signed-in account. */
export interface User {
  id: string;
  email: string;
  name: string;
}

export interface Workspace {
  id: string;
  name: string;
  slug: string;
  /** "owner", "admin" or another role text shown unchanged. */
  role: string;
  /** The workspace's default channel: asked for by id when the first page of channels lacks it. */
  defaultChannelId?: string | null;
}

export interface CustomStatus {
  emoji: string | null;
  text: string;
  until: IsoTime | null;
}

export type Availability = "dnd" | "focus" | "after_hours";

export interface Person {
  userId: string;
  name: string;
  image: string | null;
  /** Absent in some lists; the store then keeps the value it has. */
  title?: string | null;
  /** 0..4; absent in some lists. */
  level?: number;
  role: string;
  online: boolean;
  status: Availability | null;
  custom: CustomStatus | null;
  away: boolean;
  timezone: string | null;
}

export interface PersonProfile extends Person {
  designation?: string | null;
  headline?: string | null;
  pronouns?: string | null;
  email?: string | null;
  phone?: string | null;
  location?: string | null;
  bio?: string | null;
}

/** The user's own editable profile. */
export interface Profile {
  name: string;
  designation: string | null;
  pronouns: string | null;
  phone: string | null;
  locationCity: string | null;
  locationCountry: string | null;
  timezone: string | null;
  image: string | null;
}

export type ChannelRole = "admin" | "member";

export interface MemberEntry extends Person {
  /** Missing only from lists rebuilt locally for a service without the members route. */
  channelRole?: ChannelRole;
}

export type ChannelKind = "channel" | "dm";
export type NotifyLevel = "default" | "all" | "mentions" | "nothing";

/** The latest call booked in a conversation; kept by the store only. */
export interface ChannelVelmo {
  messageId: string;
  startsAt: IsoTime;
  endsAt: IsoTime;
  by: string;
  invited: string[];
}

/** A conversation: a channel, a direct message or a group message. */
export interface Channel {
  id: string;
  kind: ChannelKind;
  name: string | null;
  topic: string | null;
  isPrivate: boolean;
  isMember: boolean;
  archived: boolean;
  isDefault: boolean;
  memberIds: string[];
  memberCount?: number;
  myRole?: ChannelRole;
  createdById: string;
  muted: boolean;
  notify: NotifyLevel;
  unreadCount: number;
  mentionCount: number;
  threadUnreadCount?: number;
  lastReadAt: IsoTime | null;
  lastMessageAt: IsoTime | null;
  createdAt: IsoTime;
  velmo?: ChannelVelmo;
}

export interface MessageFile {
  name: string;
  size: number;
  /** Service path, "/api/workspaces/…/file". */
  url: string;
}

export interface Reaction {
  emoji: string;
  count: number;
  users: string[];
}

export interface PinMark {
  by: string;
  at: IsoTime;
}

export interface PollOption {
  id: string;
  text: string;
}

export interface PollPayload {
  question: string;
  options: PollOption[];
  multiple: boolean;
  closed: boolean;
  /** Null in broadcast frames. */
  mine: string[] | null;
  total?: number;
  counts: Record<string, number>;
  voters: Record<string, string[]>;
}

export interface CallPayload {
  title: string;
  startsAt: IsoTime;
  endsAt: IsoTime;
  minutes: number;
  scheduled: boolean;
  meetLink: string;
  invitedUserIds: string[];
  invitedEmails: string[];
  guestCount?: number;
}

export interface ForwardedSummary {
  senderId: string;
  senderName: string;
  channelId: string;
  channelName: string | null;
  createdAt: IsoTime;
  body: string | null;
  kind: string;
  file: { name: string; size: number } | null;
}

export interface ForwardPayload {
  forwarded: ForwardedSummary;
}

/** "text", "poll", "call" or "forward"; anything else shows as text. */
export type MessageKind = "text" | "poll" | "call" | "forward" | (string & {});

export interface Message {
  id: string;
  clientId?: string;
  channelId: string;
  threadId: string | null;
  body: string | null;
  kind: MessageKind;
  payload: PollPayload | CallPayload | ForwardPayload | null;
  file: MessageFile | null;
  senderId: string;
  sender: { name: string } & Record<string, unknown>;
  reactions: Reaction[];
  replyCount: number;
  replyUsers: string[];
  lastReplyAt: IsoTime | null;
  threadUnread?: number;
  editedAt: IsoTime | null;
  deleted: boolean;
  pinned: PinMark | null;
  createdAt: IsoTime;
  /** Client field: set while the outbox owns the message. */
  pending?: "sending" | "failed";
  /** Client field: why a failed message was not sent. */
  error?: string;
}

export interface EditEntry {
  editedAt: IsoTime;
  body: string | null;
}

export interface ThreadSummary {
  parent: Message;
  replies: Message[];
  unread: number;
}

export interface ActivityItem {
  id: string;
  /** "mention", "reply", or anything else for a reaction. */
  kind: string;
  userId: string;
  message: Message;
  emoji?: string;
  at: IsoTime;
}

export interface Reminder {
  id: string;
  remindAt: IsoTime;
  message: Message;
}

export interface ScheduledMessage {
  id: string;
  channelId: string;
  threadId: string | null;
  body: string;
  sendAt: IsoTime;
  failedAt: IsoTime | null;
  error: string | null;
}

export interface SharedFile {
  messageId: string;
  name: string;
  size: number;
  senderId: string;
  senderName: string;
  channelId: string;
  createdAt: IsoTime;
}

export interface LinkEntry {
  url: string;
  senderId: string;
  messageId: string;
  createdAt: IsoTime;
}

export interface LinkPreview {
  siteName?: string;
  title?: string;
  author?: string;
  description?: string;
  image?: string;
}

/** Answer of the create-upload call. */
export interface UploadTarget {
  token: string;
  parts?: string[];
  partSize?: number;
  contentType: string;
}

export interface ListPage<T> {
  items: T[];
  nextCursor: string | null;
  /** People and members pages only. */
  total?: number;
}

export interface MessagePage {
  messages: Message[];
  hasMore: boolean;
}

export interface NewerPage {
  messages: Message[];
  hasNewer: boolean;
}

export interface AroundPage {
  channelId: string;
  messages: Message[];
  hasMore: boolean;
  hasNewer: boolean;
  messageId: string;
  replyId: string | null;
}

export interface ThreadPage {
  parent: Message;
  replies: Message[];
  hasMore: boolean;
}

export interface FilesPage {
  files: Message[];
  hasMore: boolean;
}

export interface LinksPage {
  links: LinkEntry[];
  hasMore: boolean;
  nextBefore: string | null;
}

export interface ActivityUnread {
  count: number;
  more: boolean;
}

/** The host's answer to `app_environment`. */
export interface AppEnvironment {
  name: string;
  wsBase: string;
  siteOrigin: string;
}

/** Per-workspace preferences; the sections' fields belong to the preferences pane. */
export interface Preferences {
  prefs: Record<string, Record<string, unknown>>;
  pausedUntil: IsoTime | null;
  focusUntil: IsoTime | null;
  timezone?: string | null;
}
