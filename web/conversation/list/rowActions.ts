// What each action of a message does against the service and the store.

import type { ApiClient } from "../../core/apiClient";
import type { ChatDispatch } from "../../core/chatActions";
import type { Message } from "../../core/records";
import { toast } from "../../ui/toast";
import { failureMessage } from "../../shell/people/openDm";
import { isTooLong } from "../markup/outgoing";
import { encodeEdited, type EditSource, type PeopleMap } from "../markup/mentions";
import { messageLink } from "../../core/messageLink";
import { plainMessageText } from "../markup/mentions";
import { findUrls } from "../links";
import { reminderToast } from "../../shell/time/presets";

export type EditOutcome = { kind: "tooLong" } | { kind: "leave" } | { kind: "save"; body: string };

/** What saving the edit box does: nothing when too long, leaving when empty or unchanged, else saving. */
export function editOutcome(text: string, source: EditSource, people: PeopleMap): EditOutcome {
  const body = encodeEdited(source, text, Object.values(people).filter((p) => p !== undefined));
  if (isTooLong(body.length)) return { kind: "tooLong" };
  if (body === "" || body === source.stored) return { kind: "leave" };
  return { kind: "save", body };
}

/** The text "Copy message" puts on the clipboard: the body and a forward's body, a blank line apart. */
export function copiedText(m: Message, people: PeopleMap): string {
  const parts = [plainMessageText(m.body, people)];
  if (m.kind === "forward") {
    const forwarded = (m.payload as { forwarded?: { body?: unknown } } | null)?.forwarded?.body;
    if (typeof forwarded === "string") parts.push(plainMessageText(forwarded, people));
  }
  return parts.filter((p) => p !== "").join("\n\n");
}

type Api = Pick<ApiClient, "save" | "markUnread" | "pin" | "remind" | "remove" | "react">;

async function writeClipboard(text: string, done: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    toast.saved(done);
  } catch {
    toast.error("Could not copy.");
  }
}

export function rowActions(api: Api, dispatch: ChatDispatch, workspaceId: string, people: PeopleMap, clock24: boolean) {
  const fail = (failure: unknown) => toast.error(failureMessage(failure, "That did not work."));
  return {
    react: (m: Message, emoji: string) => api.react(m.id, emoji).catch(fail),

    save: async (m: Message, on: boolean) => {
      dispatch({ type: "save", messageId: m.id, on });
      try {
        await api.save(m.id, on);
        toast.saved(on ? "Saved for later" : "Removed from saved");
      } catch (failure) {
        dispatch({ type: "save", messageId: m.id, on: !on });
        fail(failure);
      }
    },

    markUnread: async (m: Message) => {
      const since = new Date(Date.parse(m.createdAt) - 1).toISOString();
      dispatch({ type: "holdUnread", channelId: m.channelId, since });
      try {
        await api.markUnread(m.channelId, m.threadId ?? m.id);
        toast.saved("Marked unread");
      } catch (failure) {
        fail(failure);
      }
    },

    pin: async (m: Message) => {
      const on = !m.pinned;
      try {
        await api.pin(m.id, on);
        toast.saved(on ? "Pinned to this conversation" : "Unpinned");
      } catch (failure) {
        fail(failure);
      }
    },

    remind: async (m: Message, at: Date) => {
      try {
        await api.remind(m.id, at);
        dispatch({ type: "reminderSet" });
        toast.saved(reminderToast(at, clock24));
      } catch (failure) {
        fail(failure);
      }
    },

    remove: async (m: Message) => {
      try {
        await api.remove(m.id);
        toast.saved("Message deleted");
      } catch (failure) {
        fail(failure);
      }
    },

    copyLink: (m: Message) => writeClipboard(messageLink(workspaceId, m.id), "Link to message copied"),

    copyLinkInMessage: (m: Message) => {
      const url = findUrls(m.body ?? "")[0];
      return url ? writeClipboard(url, "Link copied") : Promise.resolve();
    },

    copyMessage: (m: Message) => writeClipboard(copiedText(m, people), "Message copied"),
  };
}

export type RowActions = ReturnType<typeof rowActions>;
