import { HashIcon, LockIcon, MessageCircleIcon } from "lucide-react";
import { useMemo, useState } from "react";
import type { Channel, Message, Person } from "../../core/records";
import { useChat } from "../../core/useChat";
import { Avatar } from "../../shell/people/Avatar";
import { failureMessage, findDm } from "../../shell/people/openDm";
import { usePeopleLookup } from "../../shell/people/usePeopleLookup";
import { Button } from "../../ui/primitives/button";
import { Command, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList } from "../../ui/primitives/command";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../ui/primitives/dialog";
import { toast } from "../../ui/toast";
import { LengthCounter } from "../composer/LengthCounter";
import { conversationName } from "../markup/formats";
import { encodeMentions } from "../markup/mentions";
import { isTooLong } from "../markup/outgoing";
import { forwardConversations, forwardPeople, PERSON_TARGET } from "./forwardTargets";
import "./forward.css";

function ConversationIcon({ c }: { c: Channel }) {
  if (c.kind === "dm") return <MessageCircleIcon aria-hidden="true" />;
  return c.isPrivate ? <LockIcon aria-hidden="true" /> : <HashIcon aria-hidden="true" />;
}

/** Forwards a message to a conversation or a person, with a note if you like. */
export function ForwardDialog({ message, onClose }: { message: Message; onClose: () => void }) {
  const { state, dispatch, api } = useChat();
  const [target, setTarget] = useState<string | null>(null);
  const [note, setNote] = useState("");
  const [search, setSearch] = useState("");
  const [busy, setBusy] = useState(false);
  usePeopleLookup(search);

  const channels = useMemo(() => Object.values(state.channels).filter((c): c is Channel => !!c), [state.channels]);
  const people = useMemo(() => Object.values(state.people).filter((p): p is Person => !!p), [state.people]);
  const conversations = forwardConversations(channels);
  const persons = forwardPeople(people, channels, state.me);
  const nameOfConversation = (c: Channel) => (c.kind === "dm" ? conversationName(c, state.me, state.people) : c.name || "channel");
  const targetName = (t: string): string | null => {
    if (t.startsWith(PERSON_TARGET)) return people.find((p) => p.userId === t.slice(PERSON_TARGET.length))?.name ?? null;
    const c = channels.find((x) => x.id === t);
    return c ? (c.kind === "dm" ? conversationName(c, state.me, state.people) : "#" + (c.name || "channel")) : null;
  };
  const encoded = encodeMentions(note.trim(), people);
  const tooLong = isTooLong(encoded.length);

  const send = async () => {
    if (!target || busy || tooLong) return;
    setBusy(true);
    const name = targetName(target);
    try {
      let into = target;
      if (target.startsWith(PERSON_TARGET)) {
        // The DM is found (or made) but not opened: the user stays where the
        // dialog is until "View" takes them there, and a failed forward
        // leaves the dialog open with its note, aimed at the DM.
        into = await findDm(api, dispatch, [target.slice(PERSON_TARGET.length)]);
        setTarget(into);
      }
      await api.forward(message.id, into, encoded || undefined);
      toast.mail(`Forwarded to ${name ?? "the conversation"}`, {
        action: { label: "View", onClick: () => dispatch({ type: "open", id: into }) },
      });
      setTarget(null);
      setNote("");
      onClose();
    } catch (failure) {
      toast.error(failureMessage(failure, "Could not forward it."));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="bv-forward-dialog">
        <DialogHeader>
          <DialogTitle>Forward message</DialogTitle>
          <DialogDescription>To a channel, a person, or yourself — with a note if you like.</DialogDescription>
        </DialogHeader>
        <Command className="bv-forward-list">
          <CommandInput placeholder="Search channels and people" value={search} onValueChange={setSearch} />
          <CommandList>
            <CommandEmpty>Nothing matches.</CommandEmpty>
            <CommandGroup heading="Conversations">
              {conversations.map((c) => (
                <CommandItem key={c.id} value={`${nameOfConversation(c)} ${c.id}`} data-checked={target === c.id ? "" : undefined} onSelect={() => setTarget(c.id)}>
                  <ConversationIcon c={c} />
                  {nameOfConversation(c)}
                </CommandItem>
              ))}
            </CommandGroup>
            {persons.length > 0 && (
              <CommandGroup heading="People">
                {persons.map((p) => (
                  <CommandItem
                    key={p.userId}
                    value={`${p.name} ${p.userId}`}
                    data-checked={target === PERSON_TARGET + p.userId ? "" : undefined}
                    onSelect={() => setTarget(PERSON_TARGET + p.userId)}
                  >
                    <Avatar person={p} name={p.name} size={18} />
                    {p.name}
                    {p.userId === state.me ? " (you)" : ""}
                  </CommandItem>
                ))}
              </CommandGroup>
            )}
          </CommandList>
        </Command>
        {target && (
          <p className="bv-forward-to">
            To <b>{targetName(target)}</b>
          </p>
        )}
        <textarea
          className="bv-forward-note"
          rows={2}
          placeholder="Add a message, if you like"
          value={note}
          onChange={(event) => setNote(event.target.value)}
        />
        <LengthCounter length={encoded.length} />
        <DialogFooter>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={!target || busy || tooLong} onClick={() => void send()}>
            Forward
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
