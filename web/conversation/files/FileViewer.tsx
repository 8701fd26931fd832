import { DownloadIcon, ExternalLinkIcon } from "lucide-react";
import { useEffect, useRef } from "react";
import { listen } from "../../core/bridge";
import { mediaUrl } from "../../core/media";
import { Button } from "../../ui/primitives/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../ui/primitives/dialog";
import { fileKind, isPlayableVideo, noPreviewText } from "../fileKinds";
import { formatSize } from "../markup/formats";
import { FileIcon } from "./FileIcon";
import { PdfFrame } from "./PdfFrame";
import { saveFile } from "./saveFile";
import { TextPreview } from "./TextPreview";
import { usePlayableSource } from "./usePlayableSource";
import "./files.css";

/** A file to show: its API path (the file's url without "/api"), name and size. */
export interface ShownFile {
  path: string;
  name: string;
  size: number;
}

function NoPreview({ file }: { file: ShownFile }) {
  return (
    <div className="bv-viewer-none">
      <FileIcon name={file.name} className="bv-viewer-none-icon" />
      <p>{noPreviewText(fileKind(file.name))}</p>
    </div>
  );
}

function ViewerMedia({ kind, src, file }: { kind: "audio" | "video"; src: string; file: ShownFile }) {
  const playable = usePlayableSource(src, file.size, true);
  if (playable.failed) return <NoPreview file={file} />;
  const url = playable.url ?? undefined;
  if (kind === "video") return <video className="bv-viewer-video" src={url} controls autoPlay />;
  return <audio className="bv-viewer-audio" src={url} controls autoPlay />;
}

function ViewerBody({ file }: { file: ShownFile }) {
  const src = mediaUrl(file.path);
  const kind = fileKind(file.name);
  if (kind === "image") return <img className="bv-viewer-picture" src={src} alt={file.name} />;
  if ((kind === "video" && isPlayableVideo(file.name)) || kind === "audio") return <ViewerMedia kind={kind} src={src} file={file} />;
  if (kind === "pdf") return <PdfFrame src={src} name={file.name} />;
  if (kind === "text") return <TextPreview src={src} csv={file.name.toLowerCase().endsWith(".csv")} />;
  return <NoPreview file={file} />;
}

/** The host's word that Escape was pressed in the window, wherever the focus was. */
const ESCAPE_PRESSED = "window:escape";

/**
 * Escape closes the viewer from inside the PDF's frame too: a key pressed
 * there never reaches this page's document, so the host tells of it.
 */
function useEscapeInFrame(open: boolean, close: () => void) {
  const closing = useRef(close);
  closing.current = close;
  useEffect(() => {
    if (!open) return;
    let live = true;
    let stop: (() => void) | null = null;
    void listen(ESCAPE_PRESSED, () => {
      const focused = document.activeElement;
      if (focused instanceof HTMLIFrameElement && focused.closest(".bv-viewer")) closing.current();
    }).then((unlisten) => {
      if (live) stop = unlisten;
      else unlisten();
    });
    return () => {
      live = false;
      stop?.();
    };
  }, [open]);
}

/** Any message file in a dialog: a preview by kind, with "Open" and "Download". */
export function FileViewer({ file, open, onOpenChange }: { file: ShownFile; open: boolean; onOpenChange: (open: boolean) => void }) {
  useEscapeInFrame(open, () => onOpenChange(false));
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="bv-viewer" data-kind={fileKind(file.name)}>
        <div className="bv-viewer-head">
          <FileIcon name={file.name} />
          <DialogTitle className="bv-viewer-name">{file.name}</DialogTitle>
          <DialogDescription className="bv-viewer-size">{formatSize(file.size)}</DialogDescription>
          <Button variant="outline" size="sm" onClick={() => void saveFile(file.path, file.name, true, file.size)}>
            <ExternalLinkIcon aria-hidden="true" /> Open
          </Button>
          <Button variant="outline" size="sm" onClick={() => void saveFile(file.path, file.name, false, file.size)}>
            <DownloadIcon aria-hidden="true" /> Download
          </Button>
        </div>
        <div className="bv-viewer-body">{open && <ViewerBody file={file} />}</div>
      </DialogContent>
    </Dialog>
  );
}
