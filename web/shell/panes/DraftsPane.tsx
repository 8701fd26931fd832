import { PencilIcon, Trash2Icon } from "lucide-react";
import { drafts } from "../../core/drafts";
import { scopeKey } from "../../core/scopeKey";
import { useChat } from "../../core/useChat";
import { useDraftList } from "../../core/useDraftList";
import { MascotView } from "../../ui/brand/MascotView";
import { Button } from "../../ui/primitives/button";
import { ConversationLabel } from "./ConversationLabel";
import { PaneFrame, PaneHeader } from "./PaneHeader";
import "./panes.css";

/** The unsent drafts, one per conversation and thread. */
export function DraftsPane() {
  const { dispatch } = useChat();
  const list = useDraftList();
  const open = (channelId: string, threadId: string | null) => {
    dispatch({ type: "open", id: channelId });
    if (threadId) dispatch({ type: "pane", pane: { kind: "thread", id: threadId } });
  };
  return (
    <PaneFrame kind="drafts" label="Drafts" head={<PaneHeader icon={<PencilIcon />} title="Drafts" sub={`${list.length} unsent`} />}>
      {list.length === 0 ? (
        <div className="bv-empty bv-empty-small">
          <MascotView mood="write" className="bv-empty-mascot" />
          <p>Nothing waiting to be sent.</p>
        </div>
      ) : (
        <ul className="bv-pane-list">
          {list.map((d) => (
            <li key={scopeKey(d.channelId, d.threadId)} className="bv-pane-entry">
              <button type="button" className="bv-pane-item" onClick={() => open(d.channelId, d.threadId)}>
                <span className="bv-pane-item-place">
                  <ConversationLabel channelId={d.channelId} unknown="a conversation" />
                  {d.threadId && <span className="bv-pane-item-when"> · in a thread</span>}
                </span>
                <span className="bv-pane-item-line">{d.text}</span>
              </button>
              <Button
                variant="ghost"
                size="icon-xs"
                className="bv-pane-item-action"
                aria-label="Throw this draft away"
                onClick={() => drafts.clear(scopeKey(d.channelId, d.threadId))}
              >
                <Trash2Icon aria-hidden="true" />
              </Button>
            </li>
          ))}
        </ul>
      )}
    </PaneFrame>
  );
}
