// "Send now" on a scheduled message. The service's clock may send the entry
// at any moment, so the entry is taken off its clock first and only then
// handed to the outbox, with a client id fixed for that entry: a retry after
// a lost answer, or a second hand-over, is the same message.

import { ApiError } from "../../core/api";
import type { ApiClient } from "../../core/apiClient";
import type { ScheduledMessage } from "../../core/records";
import { readTime } from "../time/time";

export type SendNowOutcome =
  /** Taken off the clock and handed to the outbox. */
  | { kind: "sent" }
  /** The service no longer holds it: it was sent or deleted already; nothing was sent. */
  | { kind: "gone" }
  /** Nothing was sent; the entry stays. */
  | { kind: "failed"; failure: unknown };

export interface SendNowDeps {
  api: Pick<ApiClient, "unschedule" | "scheduled">;
  /** Hands the text to the outbox under the given client id. */
  send: (entry: ScheduledMessage, clientId: string) => void;
  now?: () => number;
}

/** The client id of the message a scheduled entry becomes when sent now. */
export function sendNowClientId(entry: Pick<ScheduledMessage, "id">): string {
  return "c_sched_" + entry.id.replace(/[^A-Za-z0-9_-]/g, "").slice(0, 48);
}

function unanswered(failure: unknown): boolean {
  return failure instanceof ApiError && failure.status === 0;
}

export async function sendNow(entry: ScheduledMessage, { api, send, now = Date.now }: SendNowDeps): Promise<SendNowOutcome> {
  try {
    await api.unschedule(entry.id);
  } catch (failure) {
    if (failure instanceof ApiError && failure.status === 404) return { kind: "gone" };
    if (!unanswered(failure)) return { kind: "failed", failure };
    // The delete may or may not have reached the service: its list decides.
    let list: ScheduledMessage[];
    try {
      list = await api.scheduled();
    } catch {
      return { kind: "failed", failure };
    }
    if (Array.isArray(list) && list.some((s) => s?.id === entry.id)) return { kind: "failed", failure };
    const due = readTime(entry.sendAt);
    // Gone once its time had come: the service's clock may have sent it. A
    // failed entry is not tried again by the clock, so its absence is our delete.
    if (!entry.failedAt && (due === null || due.getTime() <= now())) return { kind: "gone" };
  }
  send(entry, sendNowClientId(entry));
  return { kind: "sent" };
}
