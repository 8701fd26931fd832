// Where a message goes: a conversation, or one thread in it.

/** The conversation id, ":" and the thread's parent id (nothing at top level). */
export type ScopeKey = string;

export function scopeKey(channelId: string, threadId?: string | null): ScopeKey {
  return `${channelId}:${threadId ?? ""}`;
}
