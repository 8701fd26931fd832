// The shell's choices: the open dialog and the sidebar's view.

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
