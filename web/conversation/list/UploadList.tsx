import { FileIcon, XIcon } from "lucide-react";
import { useEffect, useState, useSyncExternalStore } from "react";
import { scopeKey } from "../../core/scopeKey";
import { UploadQueue, uploadPercent, type UploadItem, type UploadQueueModel } from "../../core/uploadQueue";
import { useChat } from "../../core/useChat";
import { MascotView } from "../../ui/brand/MascotView";
import type { Mood } from "../../ui/brand/moods";
import { Button } from "../../ui/primitives/button";
import { formatSize } from "../markup/formats";
import { ProgressCells } from "./ProgressCells";

type Queue = Pick<UploadQueueModel, "subscribe" | "version" | "in" | "retry" | "cancel" | "dismiss">;

const PICTURE_TYPES = ["image/png", "image/jpeg", "image/gif", "image/webp"];

export function uploadMood(u: Pick<UploadItem, "phase" | "error">): Mood {
  if (u.phase === "done") return "uploaded";
  if (u.phase === "failed") return /500 mb/i.test(u.error ?? "") ? "heavy" : "dropped";
  return "upload";
}

export function uploadStatus(u: UploadItem): string {
  switch (u.phase) {
    case "reading":
      return "Getting it ready…";
    case "sending":
      return `Sending · ${formatSize(u.sent)} of ${formatSize(u.total)}`;
    case "saving":
      return "Saving to the workspace…";
    case "done":
      return "Uploaded";
    case "failed":
      return u.error || "The upload failed.";
  }
}

/** The uploads of one conversation or thread. */
export function UploadList({ channelId, threadId, queue = UploadQueue }: { channelId: string; threadId: string | null; queue?: Queue }) {
  useSyncExternalStore(
    (listener) => queue.subscribe(listener),
    () => queue.version,
  );
  const items = queue.in(scopeKey(channelId, threadId));
  if (items.length === 0) return null;
  const running = items.filter((u) => u.phase !== "done" && u.phase !== "failed").length;
  return (
    <section className="bv-uploads" aria-label="Uploads" aria-live="polite">
      <header className="bv-uploads-head">
        <span aria-hidden="true">↑</span> {running > 0 ? `Uploading ${running}${running === 1 ? " file" : " files"}` : "Uploads"}
      </header>
      {items.map((u) => (
        <UploadRow key={u.id} u={u} queue={queue} />
      ))}
    </section>
  );
}

function UploadThumb({ file }: { file: File }) {
  const picture = PICTURE_TYPES.includes(file.type);
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!picture || typeof URL.createObjectURL !== "function") return;
    const made = URL.createObjectURL(file);
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [file, picture]);
  if (url) return <img className="bv-upload-thumb" src={url} alt="" />;
  const dot = file.name.lastIndexOf(".");
  const ext = dot > 0 ? file.name.slice(dot + 1, dot + 5).toUpperCase() : "";
  return (
    <span className="bv-upload-thumb" data-kind="file">
      <FileIcon aria-hidden="true" />
      {ext}
    </span>
  );
}

export function UploadRow({ u, queue = UploadQueue }: { u: UploadItem; queue?: Queue }) {
  const { api } = useChat();
  const [, tick] = useState(0);
  useEffect(() => {
    if (u.phase !== "saving") return;
    const timer = setInterval(() => tick((n) => n + 1), 120);
    return () => clearInterval(timer);
  }, [u.phase]);
  const mode = u.phase === "done" ? "done" : u.phase === "failed" ? "failed" : "fill";
  const [shown, setShown] = useState(0);
  const name = u.file.name;
  return (
    <div className="bv-upload" data-phase={u.phase}>
      <MascotView mood={uploadMood(u)} className="bv-upload-mascot" />
      <UploadThumb file={u.file} />
      <div className="bv-upload-main">
        <div className="bv-upload-name">
          {name} <span className="bv-upload-size">{formatSize(u.total)}</span>
        </div>
        <ProgressCells value={uploadPercent(u, performance.now())} mode={mode} label={`Uploading ${name}`} onShown={setShown} />
        <div className="bv-upload-status">{uploadStatus(u)}</div>
      </div>
      <span className="bv-upload-pct">{u.phase === "done" ? "✓" : u.phase === "failed" ? "!" : `${Math.floor(shown)}%`}</span>
      {u.phase === "failed" ? (
        <>
          {!u.final && (
            <Button variant="ghost" size="xs" onClick={() => queue.retry(api, u.id)}>
              Retry
            </Button>
          )}
          <Button variant="ghost" size="xs" onClick={() => queue.dismiss(u.id)}>
            Dismiss
          </Button>
        </>
      ) : (
        u.phase !== "done" && (
          <Button variant="ghost" size="icon-xs" aria-label={`Cancel ${name}`} onClick={() => queue.cancel(u.id)}>
            <XIcon aria-hidden="true" />
          </Button>
        )
      )}
    </div>
  );
}
