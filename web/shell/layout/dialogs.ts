// The shell's choices: the open dialog and the sidebar's view, and what
// the views of other folders that the layout shows are given.

export type OpenDialog =
  | { kind: "switch" }
  | { kind: "create" }
  | { kind: "browse" }
  | { kind: "dm" }
  | { kind: "people" }
  | { kind: "details"; channelId: string; start?: "add" | "leave" }
  | { kind: "velmo"; channelId: string }
  | null;

export type ShellView = "home" | "dms" | "activity";

/** Opens a conversation by its id. */
export type OpenConversation = (conversationId: string) => void;

export type DialogViewProps = { onClose: () => void; onOpen: OpenConversation };
