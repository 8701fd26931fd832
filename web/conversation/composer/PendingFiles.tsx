// Files attached to the next message, as chips above the composer's bar.
import { FileIcon, XIcon } from "lucide-react";
import { formatSize } from "../markup/formats";

export function PendingFiles({ files, onRemove }: { files: readonly File[]; onRemove(file: File): void }) {
  if (files.length === 0) return null;
  return (
    <ul className="bv-pending" aria-label="Attached files">
      {files.map((file, i) => (
        <li key={i + ":" + file.name} className="bv-pending-file">
          <FileIcon aria-hidden="true" />
          <span className="bv-pending-name">{file.name}</span>
          <span className="bv-pending-size">{formatSize(file.size)}</span>
          <button type="button" className="bv-pending-remove" aria-label="Remove" title="Remove" onClick={() => onRemove(file)}>
            <XIcon aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}
