import { FolderIcon, MessagesSquareIcon, PinIcon } from "lucide-react";

export type ConversationTab = "messages" | "files" | "pins";

const TABS: ReadonlyArray<{ key: ConversationTab; label: string; icon: typeof PinIcon }> = [
  { key: "messages", label: "Messages", icon: MessagesSquareIcon },
  { key: "files", label: "Files and links", icon: FolderIcon },
  { key: "pins", label: "Pins", icon: PinIcon },
];

export function ConversationTabs({ tab, onTab, pins }: { tab: ConversationTab; onTab: (tab: ConversationTab) => void; pins: number }) {
  return (
    <div className="bv-tabs" role="tablist" aria-label="Conversation">
      {TABS.map(({ key, label, icon: Icon }) => (
        <button
          key={key}
          type="button"
          role="tab"
          className="bv-tab"
          aria-selected={tab === key}
          onClick={() => onTab(key)}
        >
          <Icon aria-hidden="true" />
          <span className="bv-tab-label">{label}</span>
          {key === "pins" && pins > 0 && <span className="bv-tab-n">{pins}</span>}
        </button>
      ))}
    </div>
  );
}
