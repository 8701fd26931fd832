// The markup tables rendered with renderMessageText, and the pure functions'
// answers, as a person would read them: one row per case. What a row's
// handlers were asked shows in the status line, and so does whether any
// hostile payload ran.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { dayLabel, formatSize, formatTime, formatTimeShort, relativeTime, shortLinkText } from "../formats";
import { parseMessageLink } from "../../../core/messageLink";
import { plainMessageText } from "../mentions";
import { outgoingText } from "../outgoing";
import { renderMessageText, type RenderOptions } from "../render";
import { strayMarkup } from "../testing/allowed";
import {
  HOSTILE_RUNS,
  HOSTILE_TEXTS,
  RENDER_CHANNELS,
  RENDER_ME,
  RENDER_PEOPLE,
  TRICKY_PEOPLE,
  TRICKY_RENDERS,
} from "../testing/tables";
import "./markup-page.css";

declare global {
  interface Window {
    __pwned?: unknown;
  }
}

const DAY_MS = 86_400_000;

function zoneName(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone ?? "(none)";
  } catch (e) {
    return "(" + String(e) + ")";
  }
}

/** The answers of the pure functions in this web view, by name. */
function functionRows(): Array<[string, string]> {
  const now = Date.now();
  const invalid: Array<[string, string | number]> = [
    ["text", "not a time"],
    ["nan", NaN],
    ["past-range", 8.64e15 + 1],
  ];
  const rows: Array<[string, string]> = [
    ["zone", zoneName()],
    ["formatTime", formatTime(now, false)],
    ["formatTimeShort", formatTimeShort(now, false)],
    ["formatTime24", formatTime(now, true)],
    ["dayLabel-today", dayLabel(now)],
    ["dayLabel-week", dayLabel(now - 7 * DAY_MS)],
    ["relativeTime", relativeTime(now - 5 * 60_000)],
    ["formatSize", [1023, 1024, 1_048_576].map(formatSize).join(" | ")],
    ["shortLinkText", shortLinkText("https://www.example.com/a/b?x=1&y=2")],
    ["zone-unknown", JSON.stringify(formatTime(now, true, "Mars/Olympus_Mons"))],
    ["zone-tokyo", formatTime(now, true, "Asia/Tokyo")],
    ["outgoing", outgoingText("hi :) :thumbsup: @Ana Maria help@channel.example\n- ", TRICKY_PEOPLE)],
    ["plain", plainMessageText("<@u-ana> <@constructor> :bv-fire:", RENDER_PEOPLE)],
    ["link", JSON.stringify(parseMessageLink("velmo://message/ws-1/m-2//"))],
  ];
  for (const [name, t] of invalid)
    rows.push(["invalid-" + name, JSON.stringify([formatTime(t), formatTimeShort(t), dayLabel(t), relativeTime(t)])]);
  return rows;
}

function Row({ name, label, children }: { name: string; label: string; children: ReactNode }) {
  return (
    <div className="bv-markup-row" data-case={name}>
      <span className="bv-markup-label">{label}</span>
      <div className="bv-markup-text">{children}</div>
    </div>
  );
}

export function MarkupPage({ view }: { view: string }) {
  const [action, setAction] = useState("none");
  const [status, setStatus] = useState({ payload: "none", stray: "pending", asWritten: "pending", copied: "no" });
  const body = useRef<HTMLDivElement>(null);
  const options: RenderOptions = {
    me: RENDER_ME,
    people: RENDER_PEOPLE,
    channels: RENDER_CHANNELS,
    onMessage: (messageId, workspaceId) => setAction(`message ${messageId} in ${workspaceId}`),
    onPerson: (userId) => setAction(`person ${userId}`),
    onChannel: (channelId) => setAction(`channel ${channelId}`),
  };

  useLayoutEffect(() => {
    if (!body.current) return;
    // The functions view shows answers, not rendered text.
    const rendered = view === "functions" ? [] : [...body.current.querySelectorAll(".bv-markup-text")];
    const stray = rendered.flatMap((el) => strayMarkup(el));
    // Texts that hold no markup must read exactly as written.
    const changed = HOSTILE_TEXTS.filter(
      ({ name, text, literal }) =>
        literal && view === "hostile" && body.current!.querySelector(`[data-case="${name}"] .bv-markup-text`)?.textContent !== text,
    ).map(({ name }) => name);
    setStatus((s) => ({
      ...s,
      stray: stray.length ? [...new Set(stray)].join(" ") : "none",
      asWritten: changed.length ? changed.join(" ") : "all",
    }));
  }, [view]);

  // "Copy code" marks itself for a moment only: keep that it happened.
  useEffect(() => {
    const observer = new MutationObserver((changes) => {
      if (changes.some((c) => (c.target as Element).hasAttribute("data-done")))
        setStatus((s) => ({ ...s, copied: "yes" }));
    });
    if (body.current) observer.observe(body.current, { subtree: true, attributeFilter: ["data-done"] });
    return () => observer.disconnect();
  }, []);

  // A payload that ran would set the flag at any time: keep looking.
  useEffect(() => {
    // The same state when nothing changed, so the page does not render its
    // long texts again four times a second.
    const look = () =>
      setStatus((s) => {
        const payload = window.__pwned === undefined ? "none" : "ran";
        return s.payload === payload ? s : { ...s, payload };
      });
    look();
    const timer = setInterval(look, 250);
    return () => clearInterval(timer);
  }, []);

  let rows: ReactNode;
  if (view === "functions") {
    rows = functionRows().map(([name, value]) => (
      <Row key={name} name={name} label={name}>
        <span data-value={value}>{value}</span>
      </Row>
    ));
  } else if (view === "hostile") {
    rows = [
      ...HOSTILE_TEXTS.map(({ name, text }) => (
        <Row key={name} name={name} label={name}>
          {renderMessageText(text, options)}
        </Row>
      )),
      ...HOSTILE_RUNS.map(({ name, text }) => (
        <Row key={"run-" + name} name={"run-" + name} label={"25k " + name}>
          <div className="bv-markup-run">{renderMessageText(text, options)}</div>
        </Row>
      )),
    ];
  } else {
    rows = TRICKY_RENDERS.map(({ name, text }) => (
      <Row key={name} name={name} label={name}>
        {renderMessageText(text, options)}
      </Row>
    ));
  }

  return (
    <div className="bv-markup-page" data-view={view}>
      <header
        className="bv-markup-status"
        data-payload={status.payload}
        data-stray={status.stray}
        data-as-written={status.asWritten}
        data-action={action}
        data-copied={status.copied}
      >
        <span>view: {view}</span>
        <span>payload: {status.payload}</span>
        <span>stray markup: {status.stray}</span>
        <span>as written: {status.asWritten}</span>
        <span>last action: {action}</span>
        <span>copied: {status.copied}</span>
      </header>
      <div ref={body} className="bv-markup-body">
        {rows}
      </div>
    </div>
  );
}
