import { useEffect, useState } from "react";
import { Spinner } from "../../shell/lists/Spinner";
import { csvRows } from "../csv";
import { readHead } from "./readHead";

const UNREADABLE = "This file could not be read.";

type Read = { text: string } | { error: string } | null;

/** The first 128 KiB of a text file, as text, or as a table for CSV. */
export function TextPreview({ src, csv }: { src: string; csv: boolean }) {
  const [read, setRead] = useState<Read>(null);

  useEffect(() => {
    const stop = new AbortController();
    setRead(null);
    readHead(src, undefined, stop.signal).then(
      (head) => {
        if (stop.signal.aborted) return;
        // A cut inside a character at the window's end just drops that character.
        setRead(head.ok ? { text: new TextDecoder().decode(head.bytes) } : { error: UNREADABLE });
      },
      () => {
        if (!stop.signal.aborted) setRead({ error: UNREADABLE });
      },
    );
    return () => stop.abort();
  }, [src]);

  if (read === null) {
    return (
      <div className="bv-peek-wait">
        <Spinner /> Reading
      </div>
    );
  }
  if ("error" in read) return <div className="bv-peek-error">{read.error}</div>;
  if (!csv) return <pre className="bv-peek-text">{read.text}</pre>;
  const [head, ...rows] = csvRows(read.text);
  return (
    <div className="bv-peek-scroll">
      <table className="bv-peek-table">
        {head && (
          <thead>
            <tr>
              {head.map((cell, i) => (
                <th key={i}>{cell}</th>
              ))}
            </tr>
          </thead>
        )}
        <tbody>
          {rows.map((row, r) => (
            <tr key={r}>
              {row.map((cell, i) => (
                <td key={i}>{cell}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
