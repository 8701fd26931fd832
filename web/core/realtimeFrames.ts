// The frames of the realtime stream: JSON objects with a `type`.

import type { Availability, CustomStatus, Message, Reaction } from "./records";

export type ServiceFrame =
  | { type: "ping" }
  | { type: "ready"; online: string[] }
  | { type: "access"; reason: string }
  | { type: "chat.message"; message: Message; notify: boolean }
  | { type: "chat.message.updated"; message: Message }
  | { type: "chat.reaction"; messageId: string; channelId: string; threadId: string | null; reactions: Reaction[] }
  | {
      type: "chat.reacted";
      messageId: string;
      channelId: string;
      threadId: string | null;
      actorId: string;
      actorName: string;
      emoji: string;
      preview: string;
      notify: boolean;
    }
  | { type: "chat.typing"; channelId: string; threadId: string | null; userId: string; name: string }
  | { type: "chat.presence"; userId: string; online: boolean }
  | { type: "chat.status"; userId: string; status: Availability | null; custom?: CustomStatus | null; away?: boolean }
  | { type: "chat.read"; channelId: string }
  | { type: "chat.channels" }
  | { type: "chat.scheduled" }
  | { type: "chat.reminder"; message: Message };

/**
 * A frame as it arrives: an object with a text `type`. Listeners narrow it by
 * `type` and check the fields they read; the service is outside input.
 */
export type IncomingFrame = { type: string } & Record<string, unknown>;

export type ClientFrame =
  | { type: "pong" }
  | { type: "read"; channelId: string }
  | { type: "typing"; channelId: string; threadId: string | null };
