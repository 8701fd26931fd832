import { failureText } from "../../core/failure";
import { own } from "../../core/idMap";
import { useChat } from "../../core/useChat";
import { toast } from "../../ui/toast";
import type { OpenDialog } from "../../shell/layout/dialogs";
import { quietState } from "../../shell/calls/useQuietCalls";
import { commandDialog, cutStatus, statusToast, type CommandContext } from "../slashCommands";

/** Runs a request whose end is told by a toast either way. */
async function told<T>(call: () => Promise<T>, done: string, failed: string) {
  try {
    await call();
    toast.success(done);
  } catch (failure) {
    toast.error(failureText(failure, failed));
  }
}

/** A preferences change through the one save path; it shows its own failure. */
async function saved(change: Promise<boolean>, done: string) {
  if (await change) toast.success(done);
}

/** What a slash command may do from this composer's conversation and thread. */
export function useCommandContext(
  channelId: string,
  threadId: string | null,
  send: (text: string) => void,
  onDialog?: (dialog: OpenDialog) => void,
): CommandContext {
  const { state, api, dispatch, prefsSaver } = useChat();
  const channel = own(state.channels, channelId);
  return {
    channelId,
    kind: channel?.kind ?? "channel",
    isDefault: channel?.isDefault === true,
    inThread: threadId !== null,
    canTopic: channel !== undefined && channel.isMember && !channel.archived,
    open: onDialog ? (what) => onDialog(commandDialog(what, channelId)) : undefined,
    send,
    poll: async (question, options, multiple) => {
      try {
        const message = await api.createPoll(channelId, { question, options, multiple, threadId });
        dispatch({ type: "upsert", message });
      } catch (failure) {
        toast.error(failureText(failure, "Could not post the poll."));
        throw failure;
      }
    },
    setTopic: (text) => told(() => api.updateChannel(channelId, { topic: text }), "Topic set", "Could not set it."),
    setMuted: (on) => told(() => api.channelNotifications(channelId, { muted: on }), on ? "Muted" : "Unmuted", "Could not do that."),
    setAway: () => {
      const away = !quietState(state.prefs).away;
      return saved(prefsSaver.set({ status: { away } }, "Could not do that."), away ? "You're away" : "You're back");
    },
    setStatus: (text) => {
      const status = cutStatus(text);
      return saved(
        prefsSaver.set({ status: { emoji: null, text: status.text, until: null } }, "Could not do that."),
        statusToast(status),
      );
    },
    search: (q) => dispatch({ type: "pane", pane: { kind: "search", q } }),
  };
}
