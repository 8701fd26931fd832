import { CheckIcon, CopyIcon } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { toast } from "../../ui/toast";

/** How long the copy button shows that it copied. */
export const COPIED_MS = 1200;

/** A code block with a copy button; the button's own events stay with it. */
export function CodeBlock({ code }: { code: string }) {
  const [done, setDone] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = (event: MouseEvent | KeyboardEvent) => {
    event.preventDefault();
    event.stopPropagation();
    const copied = () => {
      setDone(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setDone(false), COPIED_MS);
    };
    const failed = () => toast.error("Could not copy.");
    try {
      navigator.clipboard.writeText(code).then(copied, failed);
    } catch {
      failed();
    }
  };

  return (
    <div className="bv-pre-wrap">
      <pre className="bv-pre">{code}</pre>
      <span
        role="button"
        tabIndex={0}
        className="bv-pre-copy"
        aria-label="Copy code"
        title="Copy code"
        data-done={done ? "" : undefined}
        onClick={copy}
        onKeyDown={(event) => {
          if (event.key === "Enter" || event.key === " ") copy(event);
        }}
      >
        {done ? <CheckIcon aria-hidden="true" /> : <CopyIcon aria-hidden="true" />}
      </span>
    </div>
  );
}
