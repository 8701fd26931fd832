// Files attached to the next message, as chips above the composer's bar:
// files already shared first, then new ones.
import { FileIcon, XIcon } from "lucide-react";
import type { SharedFile } from "../../core/records";
import { formatSize } from "../markup/formats";

type Chip = { key: string; name: string; size: number; existing: boolean; remove: () => void };

export function PendingFiles({
  files,
  existing = [],
  onRemove,
  onRemoveExisting,
}: {
  files: readonly File[];
  existing?: readonly SharedFile[];
  onRemove(file: File): void;
  onRemoveExisting?(file: SharedFile): void;
}) {
  const chips: Chip[] = [
    ...existing.map((f) => ({ key: "s:" + f.messageId, name: f.name, size: f.size, existing: true, remove: () => onRemoveExisting?.(f) })),
    ...files.map((file, i) => ({ key: i + ":" + file.name, name: file.name, size: file.size, existing: false, remove: () => onRemove(file) })),
  ];
  if (chips.length === 0) return null;
  return (
    <ul className="bv-pending" aria-label="Attached files">
      {chips.map((chip) => (
        <li key={chip.key} className="bv-pending-file" data-existing={chip.existing ? "" : undefined}>
          <FileIcon aria-hidden="true" />
          <span className="bv-pending-name">{chip.name}</span>
          <span className="bv-pending-size">{formatSize(chip.size)}</span>
          <button type="button" className="bv-pending-remove" aria-label="Remove" title="Remove" onClick={chip.remove}>
            <XIcon aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}
