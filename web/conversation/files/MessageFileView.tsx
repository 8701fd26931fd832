import { DownloadIcon, ExternalLinkIcon, EyeIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { mediaUrl } from "../../core/media";
import type { Message } from "../../core/records";
import { useRowSelect, useRowServices } from "../../core/useRow";
import { prefFlag } from "../../prefs/preferences";
import { Button } from "../../ui/primitives/button";
import { fileKind, isPlayableVideo, isPreviewable, KIND_LABELS } from "../fileKinds";
import { formatSize } from "../markup/formats";
import { FileIcon } from "./FileIcon";
import { FileViewer, type ShownFile } from "./FileViewer";
import { saveFile } from "./saveFile";
import { usePlayableSource } from "./usePlayableSource";
import "./files.css";

/** Under inline audio and video: the kind icon, the name opening the viewer, the size and "Download". */
export function MediaFooter({ file, onView }: { file: ShownFile; onView: () => void }) {
  return (
    <div className="bv-media-foot">
      <FileIcon name={file.name} />
      <button type="button" className="bv-media-name" onClick={onView}>
        {file.name}
      </button>
      <span className="bv-media-size">{formatSize(file.size)}</span>
      <Button variant="ghost" size="icon-sm" aria-label={`Download ${file.name}`} onClick={() => void saveFile(file.path, file.name, false, file.size)}>
        <DownloadIcon aria-hidden="true" />
      </Button>
    </div>
  );
}

/** A file as a card: previewable files open the viewer, others download and open. */
export function FileCard({ file, onView }: { file: ShownFile; onView: () => void }) {
  const kind = fileKind(file.name);
  const previewable = isPreviewable(file.name);
  const openIt = () => void saveFile(file.path, file.name, true, file.size);
  return (
    <div className="bv-file" data-kind={kind}>
      <button type="button" className="bv-file-main" onClick={previewable ? onView : openIt}>
        <span className="bv-file-icon">
          <FileIcon name={file.name} />
        </span>
        <span className="bv-file-text">
          <span className="bv-file-name">{file.name}</span>
          <span className="bv-file-meta">
            {KIND_LABELS[kind]} · {formatSize(file.size)}
          </span>
        </span>
      </button>
      <div className="bv-file-actions">
        {previewable && (
          <Button variant="ghost" size="sm" onClick={onView}>
            <EyeIcon aria-hidden="true" /> Preview
          </Button>
        )}
        <Button variant="ghost" size="sm" onClick={openIt}>
          <ExternalLinkIcon aria-hidden="true" /> Open
        </Button>
        <Button variant="ghost" size="sm" onClick={() => void saveFile(file.path, file.name, false, file.size)}>
          <DownloadIcon aria-hidden="true" /> Download
        </Button>
      </div>
    </div>
  );
}

/** Inline audio or video with its footer; a file that cannot be played calls `onFail`. */
function InlineMedia({ kind, src, file, onView, onFail }: { kind: "audio" | "video"; src: string; file: ShownFile; onView: () => void; onFail: () => void }) {
  const playable = usePlayableSource(src, file.size, true);
  useEffect(() => {
    if (playable.failed) onFail();
  }, [playable.failed, onFail]);
  const url = playable.url ?? undefined;
  if (kind === "video") {
    return (
      <div className="bv-media">
        <video src={url} controls preload="metadata" onError={onFail} />
        <MediaFooter file={file} onView={onView} />
      </div>
    );
  }
  return (
    <div className="bv-media bv-media-audio">
      <MediaFooter file={file} onView={onView} />
      <audio src={url} controls preload="metadata" onError={onFail} />
    </div>
  );
}

/** The file of a message: pictures, playable videos and audio inline, anything else as a card. */
export function MessageFileView({ m }: { m: Message }) {
  // Most rows have no file: only those that do follow the preference.
  return m.file ? <FileOfMessage m={m} /> : null;
}

function FileOfMessage({ m }: { m: Message }) {
  const { api } = useRowServices();
  const inlineMedia = useRowSelect((s) => prefFlag(s.prefs?.prefs ?? {}, "messages", "inlineMedia"));
  const [failed, setFailed] = useState(false);
  const [viewing, setViewing] = useState(false);
  if (!m.file) return null;
  const file: ShownFile = { path: api.filePath(m.file.url), name: m.file.name, size: m.file.size };
  const src = mediaUrl(file.path);
  const kind = fileKind(file.name);
  const inline = inlineMedia && !failed;
  const onView = () => setViewing(true);
  const fail = () => setFailed(true);

  let shown;
  if (inline && kind === "image") {
    shown = (
      <button type="button" className="bv-image" aria-label={`View ${file.name}`} onClick={onView}>
        <img src={src} alt={file.name} loading="lazy" onError={fail} />
      </button>
    );
  } else if (inline && kind === "video" && isPlayableVideo(file.name)) {
    shown = <InlineMedia kind="video" src={src} file={file} onView={onView} onFail={fail} />;
  } else if (inline && kind === "audio") {
    shown = <InlineMedia kind="audio" src={src} file={file} onView={onView} onFail={fail} />;
  } else {
    shown = <FileCard file={file} onView={onView} />;
  }
  return (
    <>
      {shown}
      {viewing && <FileViewer file={file} open={viewing} onOpenChange={setViewing} />}
    </>
  );
}
