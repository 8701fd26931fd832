// Slash commands: the table the composer's popup lists, when each is
// offered, how a typed command is read, and the run that decides whether the
// text stays, goes or comes back.

import { failureText } from "../core/failure";
import type { ChannelKind } from "../core/records";
import { STATUS_TEXT_LIMIT } from "../prefs/status";

/** What `open` may open: the call dialog, the details dialog to add or leave, a new DM, the channel browser. */
export type OpenWhat = "velmo" | "add" | "leave" | "dm" | "browse";

/** The dialog value the composer's opener receives for an `open`. */
export type CommandDialog =
  | { kind: "velmo"; channelId: string }
  | { kind: "details"; channelId: string; start: "add" | "leave" }
  | { kind: "dm" }
  | { kind: "browse" };

/** The composer's conversation and thread, and what a command may do there. */
export interface CommandContext {
  channelId: string;
  /** The conversation's kind; "channel" when the conversation is not known. */
  kind: ChannelKind;
  isDefault: boolean;
  inThread: boolean;
  /** The user is a member and the conversation is not archived. */
  canTopic: boolean;
  /** Present only when the composer was given a dialog opener. */
  open?: (what: OpenWhat) => void;
  send: (text: string) => unknown;
  /** Shows its own failure toast, then passes the failure on. */
  poll: (question: string, options: string[], multiple: boolean) => Promise<unknown>;
  setTopic: (text: string) => unknown;
  setMuted: (on: boolean) => unknown;
  setAway: (change: "toggle") => unknown;
  setStatus: (text: string) => unknown;
  search: (q: string) => unknown;
}

export interface SlashCommand {
  name: string;
  args?: string;
  says: string;
  /** Absent: offered everywhere. */
  where?: (context: CommandContext) => boolean;
  needs?: boolean;
  run: (context: CommandContext, rest: string) => unknown;
}

export interface ParsedCommand {
  name: string;
  rest: string;
}

export interface PollRequest {
  question: string;
  options: string[];
  multiple: boolean;
}

export const SHRUG = "¯\\_(ツ)_/¯";
export const POLL_USAGE = "Like this: /poll \"Lunch?\" Pizza | Sushi | Tacos — two to ten choices.";
export const COMMAND_FAILED = "That did not work.";

/** The dialog that an `open` of the context stands for. */
export function commandDialog(what: OpenWhat, channelId: string): CommandDialog {
  if (what === "velmo") return { kind: "velmo", channelId };
  if (what === "add" || what === "leave") return { kind: "details", channelId, start: what };
  return { kind: what };
}

const channelHere = (c: CommandContext) => c.kind === "channel" && !c.inThread;
const canOpen = (c: CommandContext) => c.open !== undefined;
const notInThread = (c: CommandContext) => !c.inThread;
const memberDialog = (c: CommandContext) => canOpen(c) && channelHere(c) && !c.isDefault;

function open(context: CommandContext, what: OpenWhat): void {
  context.open?.(what);
}

export const SLASH_COMMANDS: readonly SlashCommand[] = [
  {
    name: "velmo",
    says: "Start a velmo here (a Google Meet call)",
    where: (c) => canOpen(c) && notInThread(c),
    run: (c) => open(c, "velmo"),
  },
  {
    name: "topic",
    args: "[topic]",
    says: "Set this channel's topic (nothing after it clears it)",
    where: (c) => channelHere(c) && c.canTopic,
    run: (c, rest) => c.setTopic(rest),
  },
  { name: "invite", says: "Add people to this channel", where: memberDialog, run: (c) => open(c, "add") },
  { name: "leave", says: "Leave this channel (asks first)", where: memberDialog, run: (c) => open(c, "leave") },
  { name: "mute", says: "Mute this conversation", where: notInThread, run: (c) => c.setMuted(true) },
  { name: "unmute", says: "Unmute this conversation", where: notInThread, run: (c) => c.setMuted(false) },
  { name: "away", says: "Set yourself away, or back", run: (c) => c.setAway("toggle") },
  {
    name: "status",
    args: "[text]",
    says: "Set your status (nothing after it clears it)",
    run: (c, rest) => c.setStatus(rest),
  },
  {
    name: "poll",
    args: '"Question" A | B | C',
    says: 'Ask with choices (any "Question" … for several)',
    needs: true,
    run: (c, rest) => {
      const poll = parsePollCommand(rest);
      if (poll === null) throw new Error(POLL_USAGE);
      return c.poll(poll.question, poll.options, poll.multiple);
    },
  },
  {
    name: "shrug",
    args: "[message]",
    says: `Send ${SHRUG}, after your words`,
    run: (c, rest) => c.send(rest === "" ? SHRUG : `${rest} ${SHRUG}`),
  },
  { name: "dm", says: "Start a direct message", where: canOpen, run: (c) => open(c, "dm") },
  { name: "browse", says: "Browse channels", where: canOpen, run: (c) => open(c, "browse") },
  { name: "search", args: "[words]", says: "Search messages", needs: true, run: (c, rest) => c.search(rest) },
];

/** The commands offered in this context, in table order. */
export function availableCommands(context: CommandContext): SlashCommand[] {
  return SLASH_COMMANDS.filter((command) => command.where === undefined || command.where(context));
}

const COMMAND_TEXT = /^\/([a-z]+)(?:\s+([\s\S]*))?$/i;

/** "/Mute now" reads {name "mute", rest "now"}; a "//" text is never a command. */
export function parseSlashCommand(text: string): ParsedCommand | null {
  const trimmed = text.trim();
  if (trimmed.startsWith("//")) return null;
  const match = COMMAND_TEXT.exec(trimmed);
  return match ? { name: match[1].toLowerCase(), rest: (match[2] ?? "").trim() } : null;
}

/** The toast of a command that needs something after it: "/search needs something after it: /search [words]". */
export function needsArgumentMessage(command: SlashCommand): string {
  return `/${command.name} needs something after it: /${command.name} ${command.args ?? ""}`.trimEnd();
}

function cut(text: string, limit: number): string {
  return Array.from(text).slice(0, limit).join("");
}

const OPENING_QUOTE = /^["“]/;
const CLOSING_QUOTE = /["”]/;
const ANY_PREFIX = /^any\s+(?=["“])/i;

/** `"Lunch?" Pizza | Sushi`, `Lunch? Pizza | Sushi` or `any "Lunch" …`; null when it is no poll. */
export function parsePollCommand(rest: string): PollRequest | null {
  let text = rest.trim();
  const any = ANY_PREFIX.exec(text);
  if (any) text = text.slice(any[0].length);
  let question: string;
  let tail: string;
  if (OPENING_QUOTE.test(text)) {
    const close = text.slice(1).search(CLOSING_QUOTE);
    if (close < 0) return null;
    question = text.slice(1, close + 1);
    tail = text.slice(close + 2);
  } else {
    const mark = text.indexOf("?");
    if (mark < 0) return null;
    question = text.slice(0, mark + 1);
    tail = text.slice(mark + 1);
  }
  question = question.trim();
  // Options are compared as they will be sent, after the cut.
  const options = tail
    .split("|")
    .map((option) => option.trim())
    .filter((option) => option !== "")
    .map((option) => cut(option, 80));
  if (question === "" || options.length < 2 || options.length > 10) return null;
  if (new Set(options.map((option) => option.toLowerCase())).size !== options.length) return null;
  return { question: cut(question, 200), options, multiple: any !== null };
}

/** A status text cut to its first 100 characters counted as code points. */
export function cutStatus(text: string): { text: string; cut: boolean } {
  const points = Array.from(text);
  return points.length > STATUS_TEXT_LIMIT
    ? { text: points.slice(0, STATUS_TEXT_LIMIT).join(""), cut: true }
    : { text, cut: false };
}

/** The toast after `/status`. */
export function statusToast(status: { text: string; cut: boolean }): string {
  if (status.text === "") return "Status cleared";
  return status.cut ? "Status set — cut to 100 characters" : "Status set";
}

/** What the composer does with a text that was sent. */
export type SlashOutcome =
  /** Send it as a message: `text` is what to send ("//x" loses its first "/"). */
  | { kind: "message"; text: string }
  /** A command needed an argument or failed at once: show the error toast, keep the text. */
  | { kind: "refused"; message: string }
  /** It ran: empty the composer; if `done` gives false, put the typed text back. */
  | { kind: "ran"; done: Promise<boolean> };


function isThenable(value: unknown): value is PromiseLike<unknown> {
  return typeof value === "object" && value !== null && typeof (value as { then?: unknown }).then === "function";
}

/**
 * Runs the text as a command when it is one that is offered here. With files
 * attached, an unknown or unavailable name, or no parse, the text is a message.
 */
export function runSlashCommand(text: string, context: CommandContext, hasAttachments = false): SlashOutcome {
  if (text.trimStart().startsWith("//")) {
    const slash = text.indexOf("/");
    return { kind: "message", text: text.slice(0, slash) + text.slice(slash + 1) };
  }
  const parsed = hasAttachments ? null : parseSlashCommand(text);
  const command = parsed && availableCommands(context).find((candidate) => candidate.name === parsed.name);
  if (!parsed || !command) return { kind: "message", text };
  if (command.needs && parsed.rest === "") return { kind: "refused", message: needsArgumentMessage(command) };
  let result: unknown;
  try {
    result = command.run(context, parsed.rest);
  } catch (error) {
    return { kind: "refused", message: failureText(error, COMMAND_FAILED) };
  }
  const done = isThenable(result)
    ? Promise.resolve(result).then(
        () => true,
        () => false,
      )
    : Promise.resolve(true);
  return { kind: "ran", done };
}
