import type { ApiClient } from "../../core/apiClient";
import type { ChatDispatch } from "../../core/chatActions";
import { isChannel } from "../../core/recordChecks";

/**
 * Finds the direct conversation with these people (the service makes it
 * when new) and puts it into the store, without opening it: a caller that
 * still has work to do where the user is (a forward) stays there.
 */
export async function findDm(api: Pick<ApiClient, "openDm">, dispatch: ChatDispatch, userIds: string[]): Promise<string> {
  const c = await api.openDm(userIds);
  if (!isChannel(c)) throw new Error("The service gave no conversation.");
  dispatch({ type: "conversations", channels: [c] });
  return c.id;
}

/**
 * Opens the direct conversation with these people. The answer goes into
 * the store before it opens, so a new conversation is known at once.
 */
export async function openDm(api: Pick<ApiClient, "openDm">, dispatch: ChatDispatch, userIds: string[]): Promise<string> {
  const id = await findDm(api, dispatch, userIds);
  dispatch({ type: "open", id });
  return id;
}

/** The failure's own message, else the fixed text. */
export function failureMessage(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message !== "" ? failure.message : fallback;
}
