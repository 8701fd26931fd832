import { useState } from "react";
import { isChannel } from "../../core/recordChecks";
import { useChat } from "../../core/useChat";
import { Input, Label } from "../../ui/primitives/basic";
import { Button } from "../../ui/primitives/button";
import { Switch } from "../../ui/primitives/controls";
import { DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../ui/primitives/dialog";
import { failureMessage } from "../people/openDm";
import { PeoplePicker } from "../people/PeoplePicker";
import type { DialogViewProps } from "../layout/dialogs";
import "./channels.css";

export const CHANNEL_NAME_MAX = 80;

/** What a new channel sends: the picked people only while it is private. */
export function newChannelBody(name: string, topic: string, isPrivate: boolean, picked: readonly string[]) {
  return { name, topic, isPrivate, memberIds: isPrivate ? [...picked] : [] };
}

export function NewChannelDialog({ onClose, onOpen }: DialogViewProps) {
  const { api, dispatch, state } = useChat();
  const [name, setName] = useState("");
  const [topic, setTopic] = useState("");
  const [isPrivate, setPrivate] = useState(false);
  const [picked, setPicked] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const create = async () => {
    setBusy(true);
    setError(null);
    try {
      const made = await api.createChannel(newChannelBody(name, topic, isPrivate, picked));
      if (isChannel(made)) dispatch({ type: "conversations", channels: [made] });
      setBusy(false);
      onOpen((made as { id: string }).id);
      onClose();
    } catch (failure) {
      setBusy(false);
      setError(failureMessage(failure, "Could not create it."));
    }
  };

  return (
    <>
      <DialogHeader>
        <DialogTitle>New channel</DialogTitle>
        <DialogDescription>A place for a team, a project or a topic.</DialogDescription>
      </DialogHeader>
      <form
        className="bv-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (name.trim() !== "" && !busy) void create();
        }}
      >
        <div className="bv-field">
          <Label htmlFor="ch-name">Name</Label>
          <Input
            id="ch-name"
            autoFocus
            placeholder="e.g. launch-day"
            maxLength={CHANNEL_NAME_MAX}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </div>
        <div className="bv-field">
          <Label htmlFor="ch-topic">Topic</Label>
          <Input id="ch-topic" placeholder="What is it for?" value={topic} onChange={(e) => setTopic(e.target.value)} />
        </div>
        <div className="bv-pref-row">
          <div className="bv-pref-row-text">
            <span className="bv-pref-row-title" id="ch-private">
              Private
            </span>
            <span className="bv-pref-row-hint">Only the people you add can find it.</span>
          </div>
          <Switch aria-labelledby="ch-private" checked={isPrivate} onCheckedChange={setPrivate} />
        </div>
        {isPrivate && <PeoplePicker exclude={[state.me]} selected={picked} onChange={setPicked} />}
        {error && (
          <p className="bv-form-error" role="alert">
            {error}
          </p>
        )}
        <DialogFooter>
          <Button type="button" variant="outline" onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" disabled={name.trim() === "" || busy}>
            Create channel
          </Button>
        </DialogFooter>
      </form>
    </>
  );
}
