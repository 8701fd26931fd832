import { useEffect, useState } from "react";
import { Spinner } from "../../shell/lists/Spinner";
import { noPreviewText } from "../fileKinds";
import { readHead, typeEssence } from "./readHead";

// Enough to learn the answer's type without reading the document.
const PROBE_BYTES = 1024;

/**
 * A PDF in a frame, but only once the host has answered it as a PDF: a
 * file stored as anything else (a page, a drawing with scripts) is never
 * framed, whatever its name says.
 */
export function PdfFrame({ src, name }: { src: string; name: string }) {
  const [verdict, setVerdict] = useState<"checking" | "pdf" | "not">("checking");

  useEffect(() => {
    const stop = new AbortController();
    setVerdict("checking");
    readHead(src, PROBE_BYTES, stop.signal).then(
      (head) => {
        if (!stop.signal.aborted) setVerdict(head.ok && typeEssence(head.contentType) === "application/pdf" ? "pdf" : "not");
      },
      () => {
        if (!stop.signal.aborted) setVerdict("not");
      },
    );
    return () => stop.abort();
  }, [src]);

  if (verdict === "checking") {
    return (
      <div className="bv-peek-wait">
        <Spinner /> Reading
      </div>
    );
  }
  if (verdict === "not") return <p className="bv-viewer-none">{noPreviewText("pdf")}</p>;
  return <iframe className="bv-viewer-frame" src={src} title={name} />;
}
