import { useState } from "react";
import { own } from "../../core/idMap";
import { useChat } from "../../core/useChat";
import { Input } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { DialogDescription, DialogHeader, DialogTitle } from "../../ui/primitives/dialog";
import { toast } from "../../ui/toast";
import { Avatar } from "./Avatar";
import { LoadMore } from "../lists/LoadMore";
import { failureMessage, openDm } from "./openDm";
import { localTimeIn } from "./profileRules";
import type { DialogViewProps } from "../layout/dialogs";
import { usePeoplePages } from "./usePeoplePages";

/** The workspace's people: search, each one's profile, and a direct message. */
export function DirectoryDialog({ onClose, onOpen }: DialogViewProps) {
  const { state, api, dispatch } = useChat();
  const [text, setText] = useState("");
  const list = usePeoplePages(text);
  const total = state.peopleTotal ?? list.total ?? "Everybody";
  const now = Date.now();

  const profile = (userId: string) => {
    dispatch({ type: "pane", pane: { kind: "profile", userId } });
    onClose();
  };
  const message = (userId: string) => {
    openDm(api, dispatch, [userId]).then(
      (id) => {
        onOpen(id);
        onClose();
      },
      (failure: unknown) => toast.error(failureMessage(failure, "Could not open the conversation.")),
    );
  };

  return (
    <div className="bv-directory">
      <DialogHeader>
        <DialogTitle>People</DialogTitle>
        <DialogDescription>
          {total} in {state.workspace.name}
        </DialogDescription>
      </DialogHeader>
      <Input
        autoFocus
        placeholder="Search by name"
        aria-label="Search by name"
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <ul className="bv-directory-list">
        {list.items.map((loaded) => {
          const p = own(state.people, loaded.userId) ?? loaded;
          const local = localTimeIn(p.timezone, now);
          return (
            <li key={p.userId} className="bv-directory-row">
              <Avatar person={p} size={32} online={state.online.has(p.userId)} />
              <span className="bv-directory-who">
                <button type="button" className="bv-directory-name" onClick={() => profile(p.userId)}>
                  {p.name}
                  {p.userId === state.me && " (you)"}
                </button>
                {p.title && <span className="bv-directory-title">{p.title}</span>}
                <span className="bv-directory-role">
                  {p.role}
                  {local && ` · ${local} local`}
                </span>
              </span>
              <Button variant="outline" size="sm" onClick={() => message(p.userId)}>
                Message
              </Button>
            </li>
          );
        })}
      </ul>
      {list.hasMore && <LoadMore onMore={list.more} loading={list.loading} />}
      {list.error && <p className="bv-directory-error">{list.error}</p>}
      {list.items.length === 0 && !list.loading && !list.error && (
        <p className="bv-directory-empty">Nobody matches “{text.trim()}”.</p>
      )}
    </div>
  );
}
