// The "More actions" menu of a message: which entries it offers, in order,
// and what a key press means while it is open.

import type { Message } from "../../core/records";
import { isMacPlatform } from "../../shell/layout/shortcuts";
import { findUrls } from "../links";

export type MenuAction =
  | "edit"
  | "unread"
  | "save"
  | "forward"
  | "remind"
  | "link"
  | "linkInMessage"
  | "copy"
  | "pin"
  | "delete";

export interface MenuContext {
  me: string;
  /** The user's workspace role. */
  role: string;
  isMember: boolean;
  saved: boolean;
}

export type MenuEntry =
  | { kind: "item"; action: MenuAction; label: string; hint?: string; disabled?: boolean; destructive?: boolean }
  | { kind: "remind" }
  | { kind: "separator" };

export function canEdit(m: Message, me: string): boolean {
  return m.senderId === me && (m.kind === "text" || m.kind === undefined) && !m.deleted && !m.pending;
}

export function canDelete(m: Message, ctx: Pick<MenuContext, "me" | "role">): boolean {
  return m.senderId === ctx.me || ctx.role === "owner" || ctx.role === "admin";
}

export function hasText(m: Message): boolean {
  return typeof m.body === "string" && m.body.trim() !== "";
}

/** The copy hint as this platform writes it. */
export function copyHint(platform?: string): string {
  return isMacPlatform(platform) ? "⌘C" : "Ctrl+C";
}

export function menuEntries(m: Message, ctx: MenuContext, platform?: string): MenuEntry[] {
  const entries: MenuEntry[] = [];
  const item = (action: MenuAction, label: string, hint?: string, more: Partial<MenuEntry> = {}) =>
    entries.push({ kind: "item", action, label, hint, ...more } as MenuEntry);
  if (canEdit(m, ctx.me)) {
    item("edit", "Edit message", "E");
    entries.push({ kind: "separator" });
  }
  if (ctx.isMember) item("unread", "Mark unread", "U");
  item("save", ctx.saved ? "Remove from saved" : "Save for later", "A");
  item("forward", "Forward message…", "F");
  entries.push({ kind: "separator" }, { kind: "remind" }, { kind: "separator" });
  item("link", "Copy link", "L");
  if (findUrls(m.body ?? "").length > 0) item("linkInMessage", "Copy link in message");
  item("copy", "Copy message", copyHint(platform), { disabled: !hasText(m) });
  entries.push({ kind: "separator" });
  item("pin", m.pinned ? "Unpin from this conversation" : "Pin to this conversation", "P");
  if (canDelete(m, ctx)) {
    entries.push({ kind: "separator" });
    item("delete", "Delete message…", "⌫", { destructive: true });
  }
  return entries;
}

type KeyPress = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey">;

/** The action a key press asks for while the menu is open, or null. "remind" means in one hour. */
export function menuKeyAction(e: KeyPress, m: Message, ctx: MenuContext): MenuAction | null {
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  if (e.ctrlKey || e.metaKey) return key === "c" && !e.altKey ? "copy" : null;
  if (e.altKey) return null;
  switch (key) {
    case "e":
      return canEdit(m, ctx.me) ? "edit" : null;
    case "u":
      return ctx.isMember ? "unread" : null;
    case "a":
      return "save";
    case "f":
      return "forward";
    case "l":
      return "link";
    case "m":
      return "remind";
    case "p":
      return "pin";
    case "Backspace":
    case "Delete":
      return canDelete(m, ctx) ? "delete" : null;
    default:
      return null;
  }
}

/** "It goes for everybody in the conversation[, and so does its file]. This cannot be undone." */
export function deleteText(m: Pick<Message, "file">): string {
  return `It goes for everybody in the conversation${m.file ? ", and so does its file" : ""}. This cannot be undone.`;
}
