// Message links: "velmo://message/<workspace id>/<message id>".

const ID = "[A-Za-z0-9-]{1,64}";

/** Exactly one message link, nothing after it (no trailing "/"). */
export const MESSAGE_LINK_RE = new RegExp(`^velmo://message/(${ID})/(${ID})$`);

export function messageLink(workspaceId: string, messageId: string): string {
  return "velmo://message/" + workspaceId + "/" + messageId;
}

/**
 * The ids of a link as the host queues it: the host accepts any number of
 * trailing "/", which are dropped before the strict match.
 */
export function parseMessageLink(link: string): { workspaceId: string; messageId: string } | null {
  let end = link.length;
  while (end > 0 && link[end - 1] === "/") end -= 1;
  const m = MESSAGE_LINK_RE.exec(link.slice(0, end));
  return m ? { workspaceId: m[1], messageId: m[2] } : null;
}
