import { HashIcon, LockIcon, MessageCircleIcon } from "lucide-react";
import { useState } from "react";
import { conversationName } from "../../conversation/markup/formats";
import type { Person } from "../../core/records";
import { useChat } from "../../core/useChat";
import {
  CommandDialog,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
} from "../../ui/primitives/command";
import { toast } from "../../ui/toast";
import { Avatar } from "../people/Avatar";
import { failureMessage, openDm } from "../people/openDm";
import { useChannelLookup } from "../channels/useChannelLookup";
import { usePeopleLookup } from "../people/usePeopleLookup";

export type SwitcherProps = {
  open: boolean;
  onClose: () => void;
  onOpen: (conversationId: string) => void;
  /** Where the focus goes as it closes (by default back to what opened it). */
  onCloseAutoFocus?: (event: Event) => void;
};

/** "Jump to": every conversation and person, matched as the user types. */
export function Switcher({ open, onClose, onOpen, onCloseAutoFocus }: SwitcherProps) {
  const { state, api, dispatch } = useChat();
  const [text, setText] = useState("");
  usePeopleLookup(open ? text : "");
  useChannelLookup(open ? text : "");

  const close = () => {
    setText("");
    onClose();
  };
  const conversations = Object.values(state.channels).filter((c) => !c.archived);
  const people = Object.values(state.people).sort((a: Person, b: Person) =>
    a.userId === state.me ? -1 : b.userId === state.me ? 1 : 0,
  );

  const message = async (person: Person) => {
    try {
      const id = await openDm(api, dispatch, [person.userId]);
      close();
      onOpen(id);
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not open it."));
    }
  };

  return (
    <CommandDialog
      open={open}
      onOpenChange={(next) => !next && close()}
      title="Jump to"
      description="Channels and people"
      className="bv-switcher"
      onCloseAutoFocus={onCloseAutoFocus}
    >
      <CommandInput placeholder="Jump to a channel or a person…" value={text} onValueChange={setText} />
      <CommandList>
        <CommandEmpty>Nothing matches.</CommandEmpty>
        <CommandGroup heading="Conversations">
          {conversations.map((c) => {
            const name = conversationName(c, state.me, state.people);
            const Icon = c.kind === "dm" ? MessageCircleIcon : c.isPrivate ? LockIcon : HashIcon;
            return (
              <CommandItem
                key={c.id}
                value={`${name} ${c.id}`}
                onSelect={() => {
                  close();
                  onOpen(c.id);
                }}
              >
                <Icon aria-hidden="true" />
                <span>{name}</span>
              </CommandItem>
            );
          })}
        </CommandGroup>
        <CommandGroup heading="People">
          {people.map((p) => (
            <CommandItem key={p.userId} value={`${p.name} ${p.userId}`} onSelect={() => void message(p)}>
              <Avatar person={p} size={18} online={state.online.has(p.userId)} />
              <span>
                {p.name}
                {p.userId === state.me ? " (you)" : ""}
              </span>
            </CommandItem>
          ))}
        </CommandGroup>
      </CommandList>
    </CommandDialog>
  );
}
