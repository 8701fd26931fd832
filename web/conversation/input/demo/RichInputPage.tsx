// The rich text field on its own, wired to the composer's keys with
// enter-sends on, so the real web view's editing can be watched: the value,
// the caret's text offsets and what was sent show in the status line.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { keyEventInput } from "../../composer/keyEvent";
import { composerKey, takesKey } from "../../composer/keys";
import { RichInput, type RichInputHandle } from "../RichInput";
import "./rich-input-page.css";

export function RichInputPage({ initial }: { initial: string }) {
  const handle = useRef<RichInputHandle>(null);
  const [value, setValue] = useState(initial);
  const [caret, setCaret] = useState("none");
  const [sent, setSent] = useState<string[]>([]);

  // The caret as the field reads it, after every selection change.
  useEffect(() => {
    const look = () => {
      const h = handle.current;
      if (!h) return;
      const { selectionStart: start, selectionEnd: end } = h;
      setCaret(start === end ? String(start) : start + "-" + end);
    };
    document.addEventListener("selectionchange", look);
    return () => document.removeEventListener("selectionchange", look);
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const h = handle.current!;
    const action = composerKey({
      ...keyEventInput(event, h),
      enterSends: true,
      listFlag: false,
    });
    if (!takesKey(action)) return;
    event.preventDefault();
    if (action.kind === "edit") {
      h.replace(action.text, action.end);
      if (action.start !== action.end) h.setSelectionRange(action.start, action.end);
    } else if (action.kind === "send") {
      const text = h.value;
      if (text.trim() === "") return;
      setSent((list) => [...list, text]);
      h.replace("", 0);
    }
  };

  return (
    <div className="bv-ri-page">
      <header
        className="bv-ri-status"
        data-value={value}
        data-caret={caret}
        data-sent={sent.length}
        data-last-sent={sent.at(-1) ?? ""}
      >
        <span>length: {value.length}</span>
        <span>caret: {caret}</span>
        <span>sent: {sent.length}</span>
      </header>
      <main className="bv-ri-body">
        <span className="bv-ri-label">Message</span>
        <div className="bv-ri-panel">
          <RichInput
            ref={handle}
            value={value}
            placeholder="Message #general"
            className="bv-composer-input"
            onChange={setValue}
            onKeyDown={onKeyDown}
          />
        </div>
        <span className="bv-ri-label">Sent</span>
        <ol className="bv-ri-sent">
          {sent.map((text, i) => (
            <li key={i}>{text}</li>
          ))}
        </ol>
        <span className="bv-ri-label">Formatted text to copy</span>
        <div className="bv-ri-source" tabIndex={-1}>
          <b>Bold</b> and <i>italic</i> with <a href="https://example.com/">a link</a>
        </div>
      </main>
    </div>
  );
}
