import { useState } from "react";
import { own } from "../../core/idMap";
import type { SharedFile } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Spinner } from "../../shell/lists/Spinner";
import { Input } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../ui/primitives/dialog";
import { FILE_KIND_FILTERS, fileKind } from "../fileKinds";
import { conversationName, dayLabel, displayName, formatSize } from "../markup/formats";
import { FileIcon } from "./FileIcon";
import { useFileSearch } from "./useFileSearch";
import "./files.css";

/** The most files one pick takes. */
export const MAX_PICKED = 10;

export type ExistingFilePickerProps = {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onPick: (files: SharedFile[]) => void;
  onUpload: () => void;
};

/** Chooses files already shared anywhere the user can see, to send here as copies. */
export function ExistingFilePicker({ open, onOpenChange, onPick, onUpload }: ExistingFilePickerProps) {
  const { state } = useChat();
  const [query, setQuery] = useState("");
  const [filter, setFilter] = useState(0);
  const [chosen, setChosen] = useState<SharedFile[]>([]);
  const search = useFileSearch(open, query);

  const close = () => {
    setChosen([]);
    onOpenChange(false);
  };
  const toggle = (file: SharedFile) =>
    setChosen((held) => {
      if (held.some((f) => f.messageId === file.messageId)) return held.filter((f) => f.messageId !== file.messageId);
      return held.length >= MAX_PICKED ? held : [...held, file];
    });
  const kinds = FILE_KIND_FILTERS[filter].kinds;
  const shown = kinds === null ? search.files : search.files.filter((f) => kinds.includes(fileKind(f.name)));

  const lineOf = (f: SharedFile) => {
    const sender = own(state.people, f.senderId)?.name ?? f.senderName;
    const c = own(state.channels, f.channelId);
    const where = c ? ` · ${c.kind === "dm" ? conversationName(c, state.me, state.people) : "#" + (c.name || "channel")}` : "";
    return `${displayName(sender)}${where} · ${dayLabel(f.createdAt)} · ${formatSize(f.size)}`;
  };

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? onOpenChange(true) : close())}>
      <DialogContent className="bv-attach">
        <DialogHeader>
          <DialogTitle>Attach a file</DialogTitle>
          <DialogDescription>Any file already shared in a conversation you can see. It is sent here as a copy of its own.</DialogDescription>
        </DialogHeader>
        <Input autoFocus placeholder="Search files" aria-label="Search files" value={query} onChange={(event) => setQuery(event.target.value)} />
        <div className="bv-attach-kinds" role="tablist" aria-label="Kind of file">
          {FILE_KIND_FILTERS.map((f, i) => (
            <button key={f.label} type="button" role="tab" aria-selected={i === filter} data-on={i === filter ? "" : undefined} onClick={() => setFilter(i)}>
              {f.label}
            </button>
          ))}
        </div>
        <div className="bv-attach-list" role="listbox" aria-label="Files" aria-multiselectable="true">
          {search.error && <p className="bv-tab-error">{search.error}</p>}
          {shown.map((f) => {
            const on = chosen.some((c) => c.messageId === f.messageId);
            return (
              <button
                key={f.messageId}
                type="button"
                role="option"
                aria-selected={on}
                className="bv-attach-item"
                data-on={on ? "" : undefined}
                onClick={() => toggle(f)}
              >
                <FileIcon name={f.name} />
                <span className="bv-attach-text">
                  <span className="bv-attach-name">{f.name}</span>
                  <span className="bv-attach-line">{lineOf(f)}</span>
                </span>
              </button>
            );
          })}
          {!search.loading && !search.error && shown.length === 0 && (
            <p className="bv-attach-empty">{query.trim() ? `No files match “${query.trim()}”.` : "No files shared yet."}</p>
          )}
          {search.loading && (
            <p className="bv-tab-loading">
              <Spinner /> Loading
            </p>
          )}
          {search.more && (
            <Button variant="ghost" size="sm" onClick={search.more}>
              Load more
            </Button>
          )}
        </div>
        <DialogFooter>
          <Button
            variant="ghost"
            onClick={() => {
              close();
              onUpload();
            }}
          >
            Upload
          </Button>
          <span className="bv-attach-gap" />
          <Button variant="outline" onClick={close}>
            Cancel
          </Button>
          <Button
            disabled={chosen.length === 0}
            onClick={() => {
              onPick(chosen);
              close();
            }}
          >
            {chosen.length > 1 ? `Insert ${chosen.length}` : "Insert"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
