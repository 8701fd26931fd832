// Where a read kept while the service could not take it ends, once others
// have posted since: the first message from someone else after the one seen.

import type { ApiClient } from "./apiClient";
import type { Message } from "./records";
import { isMessage } from "./recordChecks";

/** Pages looked at, newest first, before the read is given up: its messages stay unread. */
export const READ_UP_TO_PAGES = 10;

/**
 * The first message from someone other than `me` created after `seen`; null
 * when there is none (the read covers everything), undefined when `seen` lies
 * further back than the pages looked at.
 */
export async function firstUnseen(
  api: Pick<ApiClient, "messages">,
  channelId: string,
  seen: string,
  me: string,
): Promise<Message | null | undefined> {
  let first: Message | null = null;
  let before: string | undefined;
  for (let pages = 0; pages < READ_UP_TO_PAGES; pages++) {
    const page = await api.messages(channelId, before);
    const list = Array.isArray(page?.messages) ? page.messages.filter(isMessage) : [];
    for (const m of list) {
      if (m.createdAt > seen && m.senderId !== me && (first === null || m.createdAt < first.createdAt)) first = m;
    }
    const oldest = list.reduce<Message | undefined>((o, m) => (o === undefined || m.createdAt < o.createdAt ? m : o), undefined);
    // The page reaches back to what was seen, or nothing is older: the first is found.
    if (!oldest || oldest.createdAt <= seen || page.hasMore !== true) return first;
    before = oldest.id;
  }
  return undefined;
}
