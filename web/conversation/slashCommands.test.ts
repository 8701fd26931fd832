import { describe, expect, it, vi } from "vitest";
import {
  POLL_USAGE,
  SHRUG,
  SLASH_COMMANDS,
  availableCommands,
  commandDialog,
  cutStatus,
  needsArgumentMessage,
  parsePollCommand,
  parseSlashCommand,
  runSlashCommand,
  statusToast,
  type CommandContext,
} from "./slashCommands";

function context(overrides: Partial<CommandContext> = {}): CommandContext {
  return {
    channelId: "c-general",
    kind: "channel",
    isDefault: false,
    inThread: false,
    canTopic: true,
    open: vi.fn(),
    send: vi.fn(),
    poll: vi.fn(() => Promise.resolve()),
    setTopic: vi.fn(),
    setMuted: vi.fn(),
    setAway: vi.fn(),
    setStatus: vi.fn(),
    search: vi.fn(),
    ...overrides,
  };
}

describe("SLASH_COMMANDS", () => {
  it("lists the commands in the popup's order with their hints", () => {
    expect(SLASH_COMMANDS.map((c) => [c.name, c.args ?? null, c.needs ?? false])).toEqual([
      ["velmo", null, false],
      ["topic", "[topic]", false],
      ["invite", null, false],
      ["leave", null, false],
      ["mute", null, false],
      ["unmute", null, false],
      ["away", null, false],
      ["status", "[text]", false],
      ["poll", '"Question" A | B | C', true],
      ["shrug", "[message]", false],
      ["dm", null, false],
      ["browse", null, false],
      ["search", "[words]", true],
    ]);
    expect(SLASH_COMMANDS.find((c) => c.name === "shrug")?.says).toBe("Send ¯\\_(ツ)_/¯, after your words");
  });

  const all = SLASH_COMMANDS.map((c) => c.name);
  const without = (...names: string[]) => all.filter((name) => !names.includes(name));

  it.each([
    ["a channel", {}, all],
    ["a thread", { inThread: true }, without("velmo", "topic", "invite", "leave", "mute", "unmute")],
    ["the default channel", { isDefault: true }, without("invite", "leave")],
    ["a direct message", { kind: "dm" as const }, without("topic", "invite", "leave")],
    ["a channel the user may not edit", { canTopic: false }, without("topic")],
    ["a composer without a dialog opener", { open: undefined }, without("velmo", "invite", "leave", "dm", "browse")],
    [
      "a thread of a DM without an opener",
      { kind: "dm" as const, inThread: true, open: undefined },
      ["away", "status", "poll", "shrug", "search"],
    ],
  ])("in %s offers %j", (_, overrides, names) => {
    expect(availableCommands(context(overrides)).map((c) => c.name)).toEqual(names);
  });
});

describe("parseSlashCommand", () => {
  it.each([
    ["/mute", { name: "mute", rest: "" }],
    ["/Mute", { name: "mute", rest: "" }],
    ["  /mute now  ", { name: "mute", rest: "now" }],
    ["/status  In a meeting\nback at 3 ", { name: "status", rest: "In a meeting\nback at 3" }],
    ["/nosuch x", { name: "nosuch", rest: "x" }],
    ["//mute", null],
    ["/mute2", null],
    ["/", null],
    ["mute", null],
    ["/ mute", null],
  ])("%j", (text, parsed) => {
    expect(parseSlashCommand(text)).toEqual(parsed);
  });
});

describe("needsArgumentMessage", () => {
  it.each([
    ["search", "/search needs something after it: /search [words]"],
    ["poll", '/poll needs something after it: /poll "Question" A | B | C'],
    ["away", "/away needs something after it: /away"],
  ])("%s", (name, message) => {
    expect(needsArgumentMessage(SLASH_COMMANDS.find((c) => c.name === name)!)).toBe(message);
  });
});

describe("parsePollCommand", () => {
  it.each([
    ["Lunch? Pizza | Sushi", { question: "Lunch?", options: ["Pizza", "Sushi"], multiple: false }],
    ['any "Lunch" Pizza | Sushi | Tacos', { question: "Lunch", options: ["Pizza", "Sushi", "Tacos"], multiple: true }],
    ['ANY  “Where?” Here|There', { question: "Where?", options: ["Here", "There"], multiple: true }],
    ['"Which\nday?"Mon | | Tue ', { question: "Which\nday?", options: ["Mon", "Tue"], multiple: false }],
    ["“Curly” a | b", { question: "Curly", options: ["a", "b"], multiple: false }],
    ["anything? yes | no", { question: "anything?", options: ["yes", "no"], multiple: false }],
  ])("%j", (rest, poll) => {
    expect(parsePollCommand(rest)).toEqual(poll);
  });

  it("cuts the question to 200 characters and options to 80", () => {
    const poll = parsePollCommand(`"${"q".repeat(250)}" ${"a".repeat(90)} | ${"😀".repeat(90)}`);
    expect(Array.from(poll!.question)).toHaveLength(200);
    expect(poll!.options[0]).toHaveLength(80);
    expect(Array.from(poll!.options[1])).toHaveLength(80);
  });

  it.each([
    ["no question mark", "Lunch Pizza | Sushi"],
    ["an empty question", '"" A | B'],
    ["an unclosed quote", '"Lunch Pizza | Sushi'],
    ["one option", "Lunch? Pizza"],
    ["eleven options", `Lunch? ${Array.from({ length: 11 }, (_, i) => `o${i}`).join(" | ")}`],
    ["options equal ignoring case", '"Q" A | a'],
    ["options equal once cut to 80", `Q? ${"x".repeat(80)}1 | ${"x".repeat(80)}2`],
  ])("refuses %s", (_, rest) => {
    expect(parsePollCommand(rest)).toBeNull();
  });

  it("takes ten options", () => {
    expect(parsePollCommand(`Q? ${Array.from({ length: 10 }, (_, i) => `o${i}`).join(" | ")}`)?.options).toHaveLength(10);
  });
});

describe("the /status cut", () => {
  it.each([
    ["", { text: "", cut: false }, "Status cleared"],
    ["In a meeting", { text: "In a meeting", cut: false }, "Status set"],
    ["a".repeat(100), { text: "a".repeat(100), cut: false }, "Status set"],
    ["a".repeat(120), { text: "a".repeat(100), cut: true }, "Status set — cut to 100 characters"],
    // 100 emoji are 200 UTF-16 units: still not cut.
    ["🌴".repeat(100), { text: "🌴".repeat(100), cut: false }, "Status set"],
    ["🌴".repeat(101), { text: "🌴".repeat(100), cut: true }, "Status set — cut to 100 characters"],
  ])("%j", (text, status, toast) => {
    expect(cutStatus(text)).toEqual(status);
    expect(statusToast(cutStatus(text))).toBe(toast);
  });
});

describe("runSlashCommand", () => {
  it.each([
    ["an unknown name", "/nosuch x", {}, "/nosuch x"],
    ["a command not offered here", "/invite", { isDefault: true }, "/invite"],
    ["a double slash, without its first slash", "//mute", {}, "/mute"],
    ["plain text", "hello", {}, "hello"],
  ])("sends %s as a message", (_, text, overrides, sent) => {
    const c = context(overrides);
    expect(runSlashCommand(text, c)).toEqual({ kind: "message", text: sent });
    expect(c.setMuted).not.toHaveBeenCalled();
  });

  it("sends a command as a message when files are attached", () => {
    const c = context();
    expect(runSlashCommand("/mute", c, true)).toEqual({ kind: "message", text: "/mute" });
    expect(c.setMuted).not.toHaveBeenCalled();
  });

  it.each([
    ["/search", "/search needs something after it: /search [words]"],
    ["/poll", '/poll needs something after it: /poll "Question" A | B | C'],
  ])("%s alone is refused and runs nothing", (text, message) => {
    const c = context();
    expect(runSlashCommand(text, c)).toEqual({ kind: "refused", message });
    expect(c.search).not.toHaveBeenCalled();
    expect(c.poll).not.toHaveBeenCalled();
  });

  it("a poll that does not parse fails at once with its usage", () => {
    const c = context();
    expect(runSlashCommand("/poll what", c)).toEqual({ kind: "refused", message: POLL_USAGE });
    expect(c.poll).not.toHaveBeenCalled();
  });

  it("a failure at once without a message says it did not work", () => {
    const c = context({
      setMuted: () => {
        throw new Error("");
      },
    });
    expect(runSlashCommand("/mute", c)).toEqual({ kind: "refused", message: "That did not work." });
  });

  it.each([
    ["/Mute now", (c: CommandContext) => expect(c.setMuted).toHaveBeenCalledWith(true)],
    ["/unmute", (c: CommandContext) => expect(c.setMuted).toHaveBeenCalledWith(false)],
    ["/away", (c: CommandContext) => expect(c.setAway).toHaveBeenCalledWith("toggle")],
    ["/topic  New topic ", (c: CommandContext) => expect(c.setTopic).toHaveBeenCalledWith("New topic")],
    ["/topic", (c: CommandContext) => expect(c.setTopic).toHaveBeenCalledWith("")],
    ["/status", (c: CommandContext) => expect(c.setStatus).toHaveBeenCalledWith("")],
    ["/shrug", (c: CommandContext) => expect(c.send).toHaveBeenCalledWith(SHRUG)],
    ["/shrug oh well", (c: CommandContext) => expect(c.send).toHaveBeenCalledWith(`oh well ${SHRUG}`)],
    ["/search release notes", (c: CommandContext) => expect(c.search).toHaveBeenCalledWith("release notes")],
    ["/velmo", (c: CommandContext) => expect(c.open).toHaveBeenCalledWith("velmo")],
    ["/invite", (c: CommandContext) => expect(c.open).toHaveBeenCalledWith("add")],
    ["/leave", (c: CommandContext) => expect(c.open).toHaveBeenCalledWith("leave")],
    ["/dm", (c: CommandContext) => expect(c.open).toHaveBeenCalledWith("dm")],
    ["/browse", (c: CommandContext) => expect(c.open).toHaveBeenCalledWith("browse")],
    [
      "/poll any “Lunch” Pizza | Sushi",
      (c: CommandContext) => expect(c.poll).toHaveBeenCalledWith("Lunch", ["Pizza", "Sushi"], true),
    ],
  ])("%s runs its operation", async (text, check) => {
    const c = context();
    const outcome = runSlashCommand(text, c);
    expect(outcome.kind).toBe("ran");
    check(c);
    if (outcome.kind === "ran") expect(await outcome.done).toBe(true);
  });

  it("a poll that fails later asks for the text back", async () => {
    const c = context({ poll: () => Promise.reject(new Error("Could not post the poll.")) });
    const outcome = runSlashCommand("/poll Lunch? A | B", c);
    expect(outcome.kind).toBe("ran");
    if (outcome.kind === "ran") expect(await outcome.done).toBe(false);
  });
});

describe("commandDialog", () => {
  it.each([
    ["velmo", { kind: "velmo", channelId: "c1" }],
    ["add", { kind: "details", channelId: "c1", start: "add" }],
    ["leave", { kind: "details", channelId: "c1", start: "leave" }],
    ["dm", { kind: "dm" }],
    ["browse", { kind: "browse" }],
  ] as const)("%s", (what, dialog) => {
    expect(commandDialog(what, "c1")).toEqual(dialog);
  });
});
