// Shape checks of records that come from outside: frames, pages, the disk.

import type { Channel, Message, Person } from "./records";

export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function isMessage(value: unknown): value is Message {
  return (
    isObject(value) &&
    typeof value.id === "string" &&
    typeof value.channelId === "string" &&
    typeof value.createdAt === "string" &&
    (value.threadId === null || value.threadId === undefined || typeof value.threadId === "string")
  );
}

export function isChannel(value: unknown): value is Channel {
  return isObject(value) && typeof value.id === "string";
}

export function isPerson(value: unknown): value is Person {
  return isObject(value) && typeof value.userId === "string";
}

export function validMessages(list: unknown): Message[] {
  return Array.isArray(list) ? list.filter(isMessage) : [];
}

export function validChannels(list: unknown): Channel[] {
  return Array.isArray(list) ? list.filter(isChannel) : [];
}

export function validPeople(list: unknown): Person[] {
  return Array.isArray(list) ? list.filter(isPerson) : [];
}
