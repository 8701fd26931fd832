// A stored message text turned into elements: code fences, lists, quotes and
// the inline markup. Pure: nothing is kept between calls, so views may call
// it on every render.
import { LinkIcon, MessageSquareIcon } from "lucide-react";
import type { ReactNode } from "react";
import { openExternal } from "../../core/host";
import { BrandEmoji } from "../../ui/brand/BrandEmoji";
import { customEmojiName } from "../../ui/brand/emoji";
import { CodeBlock } from "./CodeBlock";
import { shortcodeEmoji } from "./emoji";
import { shortLinkText, type ChannelsMap } from "./formats";
import { groupListLines } from "./lists";
import { mentionName, TOKEN_ID, type PeopleMap } from "./mentions";
import "./markup.css";

export type RenderOptions = {
  /** The own user id: mentions of it carry data-me. */
  me: string;
  people: PeopleMap;
  channels: ChannelsMap;
  onChannel?: (channelId: string) => void;
  /** Gets the workspace id too, so the caller can tell a link into another workspace. */
  onMessage?: (messageId: string, workspaceId: string) => void;
  onPerson?: (userId: string) => void;
  /** Search words to mark in plain text. */
  highlight?: string | readonly string[];
  /** One paragraph, as in previews: code and lists stay inline. */
  inline?: boolean;
  /** CSS pixels across for the custom emoji of the text; their own size when absent. */
  emojiSize?: number;
};

/** A word in either case, spelled out: "ab" gives "[aA][bB]". */
function anyCase(word: string): string {
  return [...word].map((c) => (/[a-z]/.test(c) ? "[" + c + c.toUpperCase() + "]" : "\\" + c)).join("");
}

/**
 * The four formatting kinds, in the order they are tried: code, bold,
 * italic ("_" only between non-word characters) and strike-through.
 */
const FORMAT_ALTERNATIVES = [
  "(?<code>`[^`\\n]+`)",
  "(?<bold>\\*[^*\\n]+\\*)",
  "(?<italic>(?<![\\p{L}\\p{M}\\p{N}\\\\_])_[^_\\n]+_(?![\\p{L}\\p{M}\\p{N}_]))",
  "(?<strike>~[^~\\n]+~)",
];

/**
 * The inline markup, one named group per kind. At each position the leftmost
 * match wins, then the first kind in this order. Matching ignores ASCII case;
 * the case-insensitive parts are spelled out rather than left to the "i"
 * flag, which together with "u" makes the engine scan every text many times
 * slower and folds "ſ" and the Kelvin sign into ASCII ids.
 * Global: never use it directly with exec or test; `inlineMatches` walks
 * with a copy of its own.
 */
export const INLINE_MARKUP_RE = new RegExp(
  [
    ...FORMAT_ALTERNATIVES,
    `(?<link>${anyCase("http")}[sS]?:\\/\\/[^\\s<>]*[^\\s<>.,;:!?)\\]'"])`,
    `(?<user><@${TOKEN_ID}>)`,
    `(?<group><!(?:${anyCase("here")}|${anyCase("channel")})>)`,
    "(?<channel>#[\\p{L}\\p{N}_-]+)",
    "(?<shortcode>:[a-zA-Z0-9_+-]+:)",
    // Ids end where no id character or "/" follows: a longer id or a
    // trailing "/" makes no link rather than a link to another message.
    `(?<message>${anyCase("velmo")}:\\/\\/${anyCase("message")}\\/(?<ws>[a-zA-Z0-9-]{1,64})\\/(?<msg>[a-zA-Z0-9-]{1,64})(?![a-zA-Z0-9/-]))`,
  ].join("|"),
  "gu",
);

const MESSAGE_PREFIX = "velmo://message/";

// The walks' own patterns: the exported one's lastIndex is anybody's.
const WALK_RE = new RegExp(INLINE_MARKUP_RE.source, INLINE_MARKUP_RE.flags);
// Only the formatting kinds, for the editable field, which shows links,
// mentions and shortcodes as typed.
const FORMAT_WALK_RE = new RegExp(FORMAT_ALTERNATIVES.join("|"), INLINE_MARKUP_RE.flags);

/**
 * Every match of one line, collected before any is rendered: rendering
 * recurses into bold, italic and strike-through, so no walk may be left
 * half-way in a shared pattern.
 */
export function inlineMatches(line: string): RegExpExecArray[] {
  return walkMatches(WALK_RE, line);
}

/** Every code, bold, italic and strike-through run of a text, as `inlineMatches` finds them. */
export function formatMatches(text: string): RegExpExecArray[] {
  return walkMatches(FORMAT_WALK_RE, text);
}

function walkMatches(re: RegExp, line: string): RegExpExecArray[] {
  const matches: RegExpExecArray[] = [];
  re.lastIndex = 0;
  for (let m = re.exec(line); m; m = re.exec(line)) {
    // The web view's engine reads a look-behind one code unit at a time,
    // so an astral letter before "_" passes it: check both ends here too.
    // Nothing else starts with "_", so the walk goes on one unit later.
    if (m.groups!.italic !== undefined && !italicEnds(line, m.index, m.index + m[0].length)) {
      re.lastIndex = m.index + 1;
      continue;
    }
    matches.push(m);
  }
  re.lastIndex = 0;
  return matches;
}

const WORDISH_BEFORE = /[\p{L}\p{M}\p{N}\\_]$/u;
const WORDISH_AFTER = /^[\p{L}\p{M}\p{N}_]/u;

function italicEnds(line: string, start: number, end: number): boolean {
  return !WORDISH_BEFORE.test(line.slice(Math.max(0, start - 2), start)) && !WORDISH_AFTER.test(line.slice(end, end + 2));
}

function words(highlight: RenderOptions["highlight"]): string[] {
  if (!highlight) return [];
  const list = typeof highlight === "string" ? highlight.split(/\s+/) : highlight.flatMap((w) => w.split(/\s+/));
  return list.filter((w) => w !== "");
}

// Characters with a meaning in a pattern; "-" needs none outside a class.
const PATTERN_CHARS_RE = /[.*+?^${}()|[\]\\/]/g;

/** Every case-insensitive occurrence of a search word in a mark element. */
export function highlightTerms(text: string, highlight: RenderOptions["highlight"], key: string): ReactNode[] {
  const list = words(highlight);
  if (list.length === 0 || text === "") return text === "" ? [] : [text];
  // Longer words first, so a word is not cut short by its own prefix.
  const alternatives = [...new Set(list)]
    .sort((a, b) => b.length - a.length)
    .map((w) => w.replace(PATTERN_CHARS_RE, "\\$&"));
  const parts = text.split(new RegExp("(" + alternatives.join("|") + ")", "iu"));
  return parts.flatMap((part, i): ReactNode[] => {
    if (part === "") return [];
    return i % 2 === 1 ? [<mark key={key + "h" + i} className="bv-hit">{part}</mark>] : [part];
  });
}

function channelNamed(channels: ChannelsMap, name: string) {
  for (const id of Object.keys(channels)) {
    const c = channels[id];
    if (c && c.kind === "channel" && c.name === name) return c;
  }
  return null;
}

function renderMatch(m: RegExpMatchArray, options: RenderOptions, key: string): ReactNode {
  const g = m.groups!;
  const text = m[0];
  if (g.code !== undefined) return <code key={key} className="bv-code">{text.slice(1, -1)}</code>;
  if (g.bold !== undefined) return <strong key={key}>{renderInline(text.slice(1, -1), options, key)}</strong>;
  if (g.italic !== undefined) return <em key={key}>{renderInline(text.slice(1, -1), options, key)}</em>;
  if (g.strike !== undefined) return <s key={key}>{renderInline(text.slice(1, -1), options, key)}</s>;
  if (g.link !== undefined) {
    return (
      <a
        key={key}
        className="bv-link"
        href={text}
        title={text}
        rel="noreferrer noopener"
        onClick={(event) => {
          // The web view stays on the page; the system opens the link.
          event.preventDefault();
          void openExternal(text);
        }}
      >
        <LinkIcon aria-hidden="true" />
        {shortLinkText(text)}
      </a>
    );
  }
  if (g.user !== undefined) {
    const id = text.slice(2, -1);
    const label = "@" + mentionName(options.people, id);
    const me = id === options.me ? "" : undefined;
    const onPerson = options.onPerson;
    return onPerson ? (
      <button key={key} type="button" className="bv-mention" data-me={me} onClick={() => onPerson(id)}>
        {label}
      </button>
    ) : (
      <span key={key} className="bv-mention" data-me={me}>
        {label}
      </span>
    );
  }
  if (g.group !== undefined) {
    return (
      <span key={key} className="bv-mention" data-me="">
        {"@" + text.slice(2, -1).toLowerCase()}
      </span>
    );
  }
  if (g.channel !== undefined) {
    const channel = channelNamed(options.channels, text.slice(1).toLowerCase());
    if (!channel) return text;
    const onChannel = options.onChannel;
    const label = "#" + channel.name;
    return onChannel ? (
      <button key={key} type="button" className="bv-mention" onClick={() => onChannel(channel.id)}>
        {label}
      </button>
    ) : (
      <span key={key} className="bv-mention">
        {label}
      </span>
    );
  }
  if (g.shortcode !== undefined) {
    const name = customEmojiName(text);
    if (name) return <BrandEmoji key={key} name={name} size={options.emojiSize} play="visible" className="bv-brask-emoji-inline" />;
    return shortcodeEmoji(text.slice(1, -1)) ?? text;
  }
  // A message link: the scheme's case matters, as the host's check has it.
  const onMessage = options.onMessage;
  if (!onMessage || !text.startsWith(MESSAGE_PREFIX)) return text;
  const workspaceId = g.ws;
  const messageId = g.msg;
  return (
    <button
      key={key}
      type="button"
      className="bv-link bv-msg-link"
      title={text}
      onClick={() => onMessage(messageId, workspaceId)}
    >
      <MessageSquareIcon aria-hidden="true" />
      Message
    </button>
  );
}

/** One line's inline markup; plain text between matches is highlighted. */
export function renderInline(line: string, options: RenderOptions, key: string): ReactNode[] {
  if (line === "") return [];
  const out: ReactNode[] = [];
  let last = 0;
  let n = 0;
  for (const m of inlineMatches(line)) {
    const at = m.index!;
    if (at > last) out.push(...highlightTerms(line.slice(last, at), options.highlight, key + "t" + n));
    out.push(renderMatch(m, options, key + "m" + n));
    last = at + m[0].length;
    n += 1;
  }
  if (last < line.length) out.push(...highlightTerms(line.slice(last), options.highlight, key + "t" + n));
  return out;
}

const FENCE = "```";

/** A stored text as elements: fenced code, lists, quotes and inline markup. */
export function renderMessageText(text: string | null | undefined, options: RenderOptions): ReactNode[] {
  if (!text) return [];
  const pieces = text.split(FENCE);
  // An odd number of fences: the last one stays literal text.
  if (pieces.length % 2 === 0) pieces.splice(-2, 2, pieces[pieces.length - 2] + FENCE + pieces[pieces.length - 1]);
  const out: ReactNode[] = [];
  pieces.forEach((piece, i) => {
    const key = "p" + i;
    if (i % 2 === 1) {
      const code = trimOneNewline(piece, true, true);
      out.push(options.inline ? <code key={key} className="bv-code">{code}</code> : <CodeBlock key={key} code={code} />);
      return;
    }
    const body = trimOneNewline(piece, i > 0, i < pieces.length - 1);
    const entries = groupListLines(body.split("\n"));
    entries.forEach((entry, j) => {
      const k = key + "e" + j;
      if (entry.kind === "line") {
        if (entry.line.startsWith("> ")) {
          out.push(
            <blockquote key={k} className="bv-quote">
              {renderInline(entry.line.slice(2), options, k)}
            </blockquote>,
          );
          return;
        }
        out.push(<span key={k}>{renderInline(entry.line, options, k)}</span>);
        if (entries[j + 1]?.kind === "line") out.push(<br key={k + "br"} />);
        return;
      }
      if (options.inline) {
        entry.items.forEach((item, n) => {
          const marker = entry.kind === "ul" ? "• " : entry.start + n + ". ";
          out.push(
            <span key={k + "i" + n} className="bv-list-line">
              {marker}
              {renderInline(item, options, k + "i" + n)}
            </span>,
          );
        });
        return;
      }
      const items = entry.items.map((item, n) => <li key={n}>{renderInline(item, options, k + "i" + n)}</li>);
      out.push(
        entry.kind === "ul" ? (
          <ul key={k} className="bv-list">
            {items}
          </ul>
        ) : (
          <ol key={k} className="bv-list" start={entry.start}>
            {items}
          </ol>
        ),
      );
    });
  });
  return out;
}

function trimOneNewline(piece: string, leading: boolean, trailing: boolean): string {
  let s = piece;
  if (leading && s.startsWith("\n")) s = s.slice(1);
  if (trailing && s.endsWith("\n")) s = s.slice(0, -1);
  return s;
}
