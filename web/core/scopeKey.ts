// A conversation or one of its threads: "<channelId>:<parentId>", with
// nothing after the ":" for the conversation itself. Ids never hold ":".

export type ScopeKey = string;

export function scopeKey(channelId: string, threadId?: string | null): ScopeKey {
  return `${channelId}:${threadId ?? ""}`;
}

/** Splits a key at its first ":"; the thread is null at top level. */
export function splitScopeKey(key: ScopeKey): { channelId: string; threadId: string | null } {
  const at = key.indexOf(":");
  if (at < 0) return { channelId: key, threadId: null };
  const threadId = key.slice(at + 1);
  return { channelId: key.slice(0, at), threadId: threadId === "" ? null : threadId };
}
