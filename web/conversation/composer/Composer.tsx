// Where a message is written, under a conversation or a thread: the draft of
// its scope, who else is typing, mentions and emoji, code blocks and lists,
// files to attach, slash commands and sums, and sending now or later. Sending belongs to the outbox
// (texts) and the upload queue (files); this only hands the work over.
//
// The text and the files also live in refs that change at once, so a second
// click or key in the same task finds them already taken and sends nothing.
import { AtSignIcon, BoldIcon, ClockIcon, CodeIcon, FilesIcon, ItalicIcon, MicIcon, ListIcon, ListOrderedIcon, PaperclipIcon, SendIcon, SmileIcon, StrikethroughIcon, UploadIcon } from "lucide-react";
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ClipboardEvent,
  type KeyboardEvent,
  type ReactNode,
} from "react";
import { checkShareable, FILE_ACCEPT } from "../../core/files";
import { own } from "../../core/idMap";
import type { Person, SharedFile } from "../../core/records";
import { scopeKey } from "../../core/scopeKey";
import { useChat } from "../../core/useChat";
import { toast } from "../../ui/toast";
import { Button } from "../../ui/primitives/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../../ui/primitives/menu";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/primitives/overlays";
import { RichInput, type RichInputHandle } from "../input/RichInput";
import { displayPrefs } from "../markup/formats";
import { emoticonsOn, isTooLong } from "../markup/outgoing";
import { Avatar } from "../../shell/people/Avatar";
import type { OpenDialog } from "../../shell/layout/dialogs";
import { PickTimeDialog } from "../../shell/time/PickTimeDialog";
import { SCHEDULE_PRESETS, scheduledToast } from "../../shell/time/presets";
import { usePeopleLookup } from "../../shell/people/usePeopleLookup";
import { trailingCalculation } from "../calculator";
import { availableCommands, runSlashCommand, type SlashCommand } from "../slashCommands";
import { CalculatorPopup, CommandPopup } from "./CommandPopup";
import { codeTool, inCodeBlock, listTool, wrapSelection, type Edit } from "./edits";
import { EmojiPicker } from "./EmojiPicker";
import { keyEventInput } from "./keyEvent";
import { composerKey, keepsFromWindow, takesKey } from "./keys";
import { LengthCounter } from "./LengthCounter";
import { MentionPopup } from "./MentionPopup";
import { findMention, mentionCandidates, pickMention, withMentionMark, type MentionQuery } from "./mentions";
import { textToSend, withTextBack } from "./outgoing";
import { PendingFiles } from "./PendingFiles";
import { ExistingFilePicker } from "../files/ExistingFilePicker";
import { useVoiceRecorder } from "../voice/useVoiceRecorder";
import { VoiceNoteBar } from "../voice/VoiceNoteBar";
import { pageServices, type ComposerServices } from "./services";
import { TypingLine, typersOf, type Typer } from "./TypingLine";
import { useCommandContext } from "./useCommandContext";
import { useSettled } from "./useSettled";
import { ComposeLinkPreview, linkToPreview } from "../links/ComposeLinkPreview";
import { prefFlag } from "../../prefs/preferences";
import "./composer.css";

/** The settled text trails the text by this much. */
export const SETTLE_MS = 700;
/** At most one typing frame per this much, per composer. */
export const TYPING_EVERY_MS = 3_000;

/** Files dropped on the conversation: a new object for every drop. */
export type DroppedFiles = { files: readonly File[] };

export type ComposerProps = {
  channelId: string;
  threadId: string | null;
  placeholder: string;
  /** Edits the user's last message (ArrowUp in an empty composer). */
  onEditLast?: () => void;
  dropped?: DroppedFiles | null;
  /** A person's face in the mention list (20 px) and the typing line (22 px). */
  avatar?: (person: Pick<Person, "userId" | "name" | "image">, size: number) => ReactNode;
  services?: ComposerServices;
  /** Opens a dialog of the shell; slash commands that open one are offered only with it. */
  onDialog?: (dialog: OpenDialog) => void;
};

type Mention = MentionQuery & { index: number };
/** A sum typed before the caret, offered for Tab at that offset. */
type Calculation = { answer: string; at: number };

/** The whole text is "/" and letters: the command list may show. */
const COMMAND_WORD = /^\/([a-z]*)$/i;

const now = () => performance.now();

/**
 * True while a field outside `own` has the focus: the user is typing there.
 * A field of an overlay on its way out does not count (the switcher that
 * opened the conversation, say): it gives up the focus as it goes.
 */
function typingOutside(own: HTMLElement | null): boolean {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || own?.contains(active)) return false;
  if (active.closest("[data-state=closed]")) return false;
  return (
    active instanceof HTMLInputElement ||
    active instanceof HTMLTextAreaElement ||
    active instanceof HTMLSelectElement ||
    active.isContentEditable
  );
}

export function Composer({ channelId, threadId, placeholder, onEditLast, dropped, avatar, services = pageServices, onDialog }: ComposerProps) {
  const { state, dispatch, api, socket } = useChat();
  const { drafts, outbox, uploads } = services;
  const scope = scopeKey(channelId, threadId);

  const field = useRef<RichInputHandle>(null);
  const root = useRef<HTMLDivElement>(null);
  const [text, setTextState] = useState(() => drafts.get(scope));
  const textRef = useRef(text);
  const [files, setFilesState] = useState<readonly File[]>([]);
  const filesRef = useRef(files);
  const [existing, setExistingState] = useState<readonly SharedFile[]>([]);
  const existingRef = useRef(existing);
  // Set while files already shared are being shared here: no second send meanwhile.
  const [sharing, setSharingState] = useState(false);
  const sharingRef = useRef(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [mention, setMention] = useState<Mention | null>(null);
  const [calculation, setCalculation] = useState<Calculation | null>(null);
  // The highlight belongs to the word it was moved for: every new word starts at the top.
  const [commandHighlight, setCommandHighlight] = useState<{ word: string | null; index: number }>({ word: null, index: 0 });
  const [commandsDismissed, setCommandsDismissed] = useState(false);
  const [pickTimeOpen, setPickTimeOpen] = useState(false);
  const listFlag = useRef(false);
  const lastTyping = useRef(-Infinity);
  const heldScope = useRef<string | null>(null);
  const scopeRef = useRef(scope);
  scopeRef.current = scope;
  const [emojiOpen, setEmojiOpen] = useState(false);
  // Where the field's selection was when a popover took the focus.
  const savedSelection = useRef<{ start: number; end: number } | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  // Bumped to take the text as settled at once (a scope change, a send).
  const [settleReset, setSettleReset] = useState(0);
  const settled = useSettled(text, SETTLE_MS, `${scope} ${settleReset}`);
  const [dismissedPreviews, setDismissedPreviews] = useState<ReadonlySet<string>>(() => new Set());

  const setText = useCallback((next: string) => {
    textRef.current = next;
    setTextState(next);
  }, []);
  const setFiles = useCallback((next: readonly File[]) => {
    filesRef.current = next;
    setFilesState(next);
  }, []);
  const setExisting = useCallback((next: readonly SharedFile[]) => {
    existingRef.current = next;
    setExistingState(next);
  }, []);
  const setSharing = (on: boolean) => {
    sharingRef.current = on;
    setSharingState(on);
  };

  const people = useMemo(() => Object.values(state.people).filter((p): p is Person => !!p), [state.people]);
  const emoticons = emoticonsOn(state.prefs);
  const outgoing = useMemo(() => textToSend(text, people, emoticons), [text, people, emoticons]);
  const tooLong = isTooLong(outgoing.length);
  const enterSends = state.prefs?.prefs?.messages?.enterSends !== false;
  const candidates = useMemo(() => (mention ? mentionCandidates(people, mention.q) : []), [mention, people]);
  usePeopleLookup(mention?.q ?? "");

  // `unlessTypingElsewhere`: a composer that only just appeared leaves the
  // focus where the user has put it meanwhile (the search field, say, while
  // the app was still opening its first conversation).
  const caretToEndNextFrame = useCallback((unlessTypingElsewhere = false) => {
    requestAnimationFrame(() => {
      const h = field.current;
      if (!h) return;
      if (unlessTypingElsewhere && typingOutside(root.current)) return;
      const end = h.value.length;
      h.focus();
      h.setSelectionRange(end, end);
    });
  }, []);

  // A new scope takes its draft (and any text the upload queue handed back).
  useLayoutEffect(() => {
    const first = heldScope.current === null;
    if (heldScope.current !== scope) {
      // The first scope starts from its draft with nothing else held: only text handed back changes it,
      // so opening a conversation renders the composer once.
      heldScope.current = scope;
      const back = uploads.takeText(scope);
      const draft = drafts.get(scope);
      const next = back === null ? draft : withTextBack(back, draft);
      if (back !== null) drafts.set(scope, next);
      if (!first || next !== textRef.current) {
        setText(next);
        setSettleReset((n) => n + 1);
      }
      if (!first) {
        setFiles([]);
        setExisting([]);
        setDismissedPreviews(new Set());
        setMention(null);
        setCalculation(null);
      }
      listFlag.current = next === "" ? false : listFlag.current;
    }
    caretToEndNextFrame(first);
  }, [scope, drafts, uploads, setText, setFiles, setExisting, caretToEndNextFrame]);

  // Drafts load from the local cache after start: an empty field takes its own.
  useEffect(
    () =>
      drafts.subscribe(() => {
        const draft = drafts.get(scopeRef.current);
        if (textRef.current === "" && draft !== "") setText(draft);
      }),
    [drafts, setText],
  );

  // The text of an upload that never went out comes back here, before what was typed since.
  useEffect(
    () =>
      uploads.onTextBack((s, back) => {
        if (s !== scopeRef.current) return false;
        const next = withTextBack(back, textRef.current);
        drafts.set(s, next);
        setText(next);
        return true;
      }),
    [uploads, drafts, setText],
  );

  const changed = (next: string) => {
    setText(next);
    drafts.set(scope, next);
    if (next === "") listFlag.current = false;
    if (next !== "" && now() - lastTyping.current > TYPING_EVERY_MS) {
      lastTyping.current = now();
      socket.send({ type: "typing", channelId, threadId: threadId ?? null });
    }
    const caret = field.current?.selectionEnd ?? next.length;
    const found = findMention(next, caret);
    setMention((open) => (found ? { ...found, index: open && open.start === found.start && open.q === found.q ? open.index : 0 } : null));
    const collapsed = (field.current?.selectionStart ?? caret) === caret;
    const sum = collapsed && !inCodeBlock(next, caret) ? trailingCalculation(next.slice(0, caret)) : null;
    setCalculation(sum ? { answer: sum.answer, at: caret } : null);
    const word = COMMAND_WORD.exec(next)?.[1].toLowerCase() ?? null;
    if (word === null) setCommandsDismissed(false);
    setCommandHighlight((held) => (held.word === word ? held : { word, index: 0 }));
  };

  const apply = (edit: Edit) => {
    const h = field.current;
    if (!h) return;
    h.replace(edit.text, edit.end);
    if (edit.start !== edit.end) h.setSelectionRange(edit.start, edit.end);
  };

  const selection = () => {
    const h = field.current;
    const saved = savedSelection.current;
    if (saved) return saved;
    return h ? { start: h.selectionStart, end: h.selectionEnd } : { start: text.length, end: text.length };
  };

  const addFiles = (added: Iterable<File>) => {
    const accepted: File[] = [];
    for (const file of added) {
      const refusal = checkShareable(file);
      if (!refusal) accepted.push(file);
      else if (refusal.kind === "size") toast.heavy(refusal.message);
      else toast.refused(refusal.message);
    }
    if (accepted.length > 0) setFiles([...filesRef.current, ...accepted]);
  };

  const voice = useVoiceRecorder((file) => addFiles([file]));

  useEffect(() => {
    if (dropped && dropped.files.length > 0) addFiles(dropped.files);
    // Only a new drop adds files.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [dropped]);

  const clearSent = () => {
    setFiles([]);
    setDismissedPreviews(new Set());
    setMention(null);
    setCalculation(null);
    field.current?.replace("", 0);
    setText("");
    drafts.set(scope, "");
    setSettleReset((n) => n + 1);
  };

  const clearText = () => {
    setMention(null);
    setCalculation(null);
    field.current?.replace("", 0);
    setText("");
    drafts.set(scope, "");
    setDismissedPreviews(new Set());
    setSettleReset((n) => n + 1);
  };

  /**
   * Shares files already shared elsewhere, one after another. Until the
   * share that carries the text succeeds, the text stays in the field; a
   * file whose share failed stays as a chip, so nothing is lost.
   */
  const shareExisting = async (raw: string, body: string, shared: readonly SharedFile[], attached: readonly File[]) => {
    setSharing(true);
    const heldScope = scope;
    // With new files the text travels with the upload, which takes it now.
    const textRides = attached.length === 0 && body !== "";
    if (attached.length > 0) {
      filesRef.current = [];
      setFiles([]);
      uploads.start(api, channelId, threadId, attached, body === "" ? undefined : body);
      textRef.current = "";
      clearText();
    }
    const done = new Set<string>();
    let textSent = false;
    for (const [i, file] of shared.entries()) {
      const carries = textRides && i === 0;
      try {
        const answer = await api.attachExisting(channelId, file.messageId, { body: carries ? body : null, threadId });
        dispatch({ type: "upsert", message: answer });
        done.add(file.messageId);
        if (carries) textSent = true;
      } catch (failure) {
        const message = failure instanceof Error ? failure.message : "";
        toast.error(message ? `${file.name}: ${message}` : `Could not attach ${file.name}.`);
      }
    }
    setSharing(false);
    if (scopeRef.current !== heldScope) return;
    setExisting(existingRef.current.filter((f) => !done.has(f.messageId)));
    // A text changed while it was on its way stays for the user.
    if (textSent && (field.current?.value ?? textRef.current) === raw) {
      textRef.current = "";
      clearText();
    }
    field.current?.focus();
  };

  /** Sends a text (and the attached files): the field's, or one a command gives. */
  const deliver = (raw: string) => {
    const attached = filesRef.current;
    const shared = existingRef.current;
    const body = textToSend(raw, people, emoticons);
    if ((body === "" && attached.length === 0 && shared.length === 0) || isTooLong(body.length)) return;
    if (sharingRef.current) return;
    if (shared.length > 0) {
      void shareExisting(raw, body, shared, attached);
      return;
    }
    // Taken before anything waits: a second send in this task finds nothing.
    textRef.current = "";
    filesRef.current = [];
    clearSent();
    if (attached.length > 0) {
      uploads.start(api, channelId, threadId, attached, body === "" ? undefined : body);
      return;
    }
    const self = own(state.people, state.me);
    outbox.send({ channelId, threadId, body, me: { userId: state.me, name: self?.name || "You", image: self?.image ?? null } });
  };

  const context = useCommandContext(channelId, threadId, deliver, onDialog);

  /** Runs a command typed or picked; what it needs or refuses keeps the text, a later failure puts it back. */
  const runCommand = (typed: string) => {
    // With files attached, new or already shared, the text goes with them and is no command.
    const outcome = runSlashCommand(typed, context, filesRef.current.length > 0 || existingRef.current.length > 0);
    if (outcome.kind === "message") return outcome;
    if (outcome.kind === "refused") {
      toast.error(outcome.message);
      return null;
    }
    textRef.current = "";
    clearSent();
    field.current?.focus();
    const back = scope;
    void outcome.done.then((ok) => {
      const h = field.current;
      if (ok || !h || scopeRef.current !== back) return;
      const next = withTextBack(typed, h.value);
      h.replace(next, next.length);
    });
    return null;
  };

  const send = () => {
    const raw = field.current?.value ?? textRef.current;
    if (raw.trimStart().startsWith("/")) {
      const message = runCommand(raw);
      if (message === null) return;
      deliver(message.text);
      return;
    }
    deliver(raw);
  };

  const commandWord = COMMAND_WORD.exec(text)?.[1].toLowerCase() ?? null;
  const commands = useMemo(
    () =>
      commandWord === null || commandsDismissed || files.length > 0 || existing.length > 0
        ? []
        : availableCommands(context).filter((command) => command.name.startsWith(commandWord)),
    // The context is made anew on every render; what it offers depends on these.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [commandWord, commandsDismissed, files.length, existing.length, context.kind, context.isDefault, context.inThread, context.canTopic, !!onDialog],
  );
  const commandIndex = commandHighlight.word === commandWord ? Math.min(commandHighlight.index, Math.max(commands.length - 1, 0)) : 0;

  /** Fills "/name " for a command that takes words (or on Tab, or a name not typed out); otherwise runs it. */
  const pickCommand = (command: SlashCommand, how: "tab" | "enter" | "click") => {
    const h = field.current;
    if (!h) return;
    const takesWords = command.args !== undefined || command.needs === true;
    const fill = how === "click" ? takesWords : takesWords || how === "tab" || commandWord !== command.name;
    if (fill) {
      const filled = `/${command.name} `;
      h.replace(filled, filled.length);
      return;
    }
    runCommand(`/${command.name}`);
  };

  const acceptCalculation = () => {
    const h = field.current;
    const offer = calculation;
    setCalculation(null);
    if (!h || !offer) return;
    const { value } = h;
    if (h.selectionStart !== offer.at || h.selectionEnd !== offer.at) return;
    const before = value.slice(0, offer.at);
    if (trailingCalculation(before)?.answer !== offer.answer) return;
    const inserted = (before.endsWith(" ") ? "" : " ") + offer.answer;
    h.replace(before + inserted + value.slice(offer.at), offer.at + inserted.length);
  };

  const schedule = (at: Date) => {
    const body = textToSend(field.current?.value ?? textRef.current, people, emoticons);
    if (body === "" || isTooLong(body.length)) return;
    api.schedule(channelId, body, at, threadId).then(
      () => {
        clearSent();
        toast.saved(scheduledToast(at, displayPrefs.clock24), {
          action: { label: "View", onClick: () => dispatch({ type: "pane", pane: { kind: "scheduled" } }) },
        });
      },
      (error: unknown) => toast.error(error instanceof Error && error.message ? error.message : "Could not schedule it."),
    );
  };

  const pick = (person: Person) => {
    const h = field.current;
    if (!h || !mention) return;
    apply(pickMention(h.value, mention, h.selectionEnd, person.name));
    setMention(null);
  };

  const keyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const h = field.current;
    if (!h) return;
    const action = composerKey({
      ...keyEventInput(event, h),
      enterSends,
      listFlag: listFlag.current,
      mention: mention && candidates.length > 0 ? { count: candidates.length, index: mention.index } : null,
      canEditLast: !!onEditLast,
      commands: commands.length > 0 ? { count: commands.length, index: commandIndex } : null,
      calculationAt: calculation && candidates.length === 0 ? calculation.at : null,
    });
    if (takesKey(action)) event.preventDefault();
    // Escape that closed something of the composer's must not also mark the conversation read.
    if (keepsFromWindow(action)) event.stopPropagation();
    switch (action.kind) {
      case "commandHighlight":
        setCommandHighlight({ word: commandWord, index: action.index });
        break;
      case "commandPick":
        if (commands[action.index]) pickCommand(commands[action.index], action.byTab ? "tab" : "enter");
        break;
      case "commandDismiss":
        setCommandsDismissed(true);
        break;
      case "calculationAccept":
        acceptCalculation();
        break;
      case "calculationDrop":
        setCalculation(null);
        break;
      case "edit":
        apply(action);
        break;
      case "send":
        send();
        break;
      case "editLast":
        onEditLast?.();
        break;
      case "mentionHighlight":
        setMention((m) => m && { ...m, index: action.index });
        break;
      case "mentionPick":
        if (candidates[action.index]) pick(candidates[action.index]);
        break;
      case "mentionClose":
        setMention(null);
        break;
    }
  };

  const paste = (event: ClipboardEvent<HTMLDivElement>) => {
    const pasted = event.clipboardData?.files;
    if (!pasted || pasted.length === 0) return;
    // A paste that carries files attaches them and pastes no text.
    event.preventDefault();
    addFiles(Array.from(pasted));
  };

  const tool = (edit: (text: string, start: number, end: number) => Edit | null) => () => {
    const h = field.current;
    if (!h) return;
    const result = edit(h.value, h.selectionStart, h.selectionEnd);
    if (result) apply(result);
  };
  const listButton = (kind: "bullet" | "number") => () => {
    const h = field.current;
    if (!h) return;
    const result = listTool(h.value, h.selectionStart, h.selectionEnd, kind);
    if (!result) return;
    listFlag.current = true;
    apply(result);
  };

  const mentionButton = () => {
    const h = field.current;
    if (!h) return;
    const next = withMentionMark(h.value);
    h.replace(next, next.length);
  };

  const insertEmoji = (token: string) => {
    const h = field.current;
    setEmojiOpen(false);
    if (!h) return;
    const { start, end } = selection();
    savedSelection.current = null;
    const current = h.value;
    const at = start + token.length;
    h.replace(current.slice(0, start) + token + current.slice(end), at);
  };

  const previewUrl = linkToPreview(settled, dismissedPreviews, prefFlag(state.prefs?.prefs ?? {}, "messages", "inlineMedia"));
  const typers: Typer[] = typersOf(own(state.typing, scope), state.me);
  const blank = text.trim() === "";
  const nothingAttached = files.length === 0 && existing.length === 0;
  const canSend = !tooLong && !sharing && !(blank && nothingAttached);
  const canSchedule = !tooLong && !blank && nothingAttached;
  const keepFocus = (event: { preventDefault(): void }) => event.preventDefault();
  // A closing popover or menu gives the focus back to the field, not to its button.
  const keepFieldFocus = (event: Event) => {
    event.preventDefault();
    field.current?.focus();
  };

  return (
    <div className="bv-composer-wrap">
      <TypingLine
        typers={typers}
        avatar={(t) =>
          avatar ? (
            avatar({ userId: t.userId, name: t.name, image: own(state.people, t.userId)?.image ?? null }, 22)
          ) : (
            <Avatar person={own(state.people, t.userId)} name={t.name} size={22} />
          )
        }
      />
      {commands.length > 0 && <CommandPopup commands={commands} active={commandIndex} onPick={(command) => pickCommand(command, "click")} />}
      {calculation && candidates.length === 0 && <CalculatorPopup answer={calculation.answer} />}
      {mention && candidates.length > 0 && (
        <MentionPopup
          people={candidates}
          active={mention.index}
          online={state.online}
          avatar={avatar}
          onPick={pick}
        />
      )}
      <div ref={root} className="bv-composer" data-settled={settled === text ? "" : undefined}>
        <div className="bv-composer-tools" role="toolbar" aria-label="Formatting">
          <ToolButton label="Bold" onPress={tool((t, s, e) => wrapSelection(t, s, e, "*"))} icon={<BoldIcon />} />
          <ToolButton label="Italic" onPress={tool((t, s, e) => wrapSelection(t, s, e, "_"))} icon={<ItalicIcon />} />
          <ToolButton label="Strikethrough" onPress={tool((t, s, e) => wrapSelection(t, s, e, "~"))} icon={<StrikethroughIcon />} />
          <ToolButton label="Code" title="Code — a selection inline, or a code block" onPress={tool(codeTool)} icon={<CodeIcon />} />
          <ToolButton label="Bulleted list" onPress={listButton("bullet")} icon={<ListIcon />} />
          <ToolButton label="Numbered list" onPress={listButton("number")} icon={<ListOrderedIcon />} />
        </div>
        <RichInput
          ref={field}
          className="bv-composer-input"
          value={text}
          placeholder={placeholder}
          onChange={changed}
          onKeyDown={keyDown}
          onPaste={paste}
        />
        <PendingFiles
          files={files}
          existing={existing}
          onRemove={(file) => setFiles(filesRef.current.filter((f) => f !== file))}
          onRemoveExisting={(file) => setExisting(existingRef.current.filter((f) => f.messageId !== file.messageId))}
        />
        {previewUrl && <ComposeLinkPreview url={previewUrl} onRemove={(url) => setDismissedPreviews((held) => new Set(held).add(url))} />}
        <VoiceNoteBar voice={voice} />
        <div className="bv-composer-bar">
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="ghost" size="icon-sm" aria-label="Attach" title="Attach">
                <PaperclipIcon aria-hidden="true" />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent side="top" align="start">
              <DropdownMenuItem onSelect={() => fileInput.current?.click()}>
                <UploadIcon aria-hidden="true" />
                Upload from your computer
              </DropdownMenuItem>
              <DropdownMenuItem onSelect={() => setPickerOpen(true)}>
                <FilesIcon aria-hidden="true" />
                Add an existing file
              </DropdownMenuItem>
              <DropdownMenuItem disabled={voice.state.phase === "asking" || voice.state.phase === "recording"} onSelect={voice.start}>
                <MicIcon aria-hidden="true" />
                Record a voice note
              </DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
          <ExistingFilePicker
            open={pickerOpen}
            onOpenChange={setPickerOpen}
            onUpload={() => fileInput.current?.click()}
            onPick={(picked) => {
              const held = existingRef.current;
              setExisting([...held, ...picked.filter((f) => !held.some((h) => h.messageId === f.messageId))]);
            }}
          />
          <input
            ref={fileInput}
            type="file"
            multiple
            accept={FILE_ACCEPT}
            hidden
            onChange={(event) => {
              addFiles(Array.from(event.target.files ?? []));
              event.target.value = "";
            }}
          />
          <Popover
            open={emojiOpen}
            onOpenChange={(open) => {
              if (open) {
                const h = field.current;
                savedSelection.current = h ? { start: h.selectionStart, end: h.selectionEnd } : null;
              } else savedSelection.current = null;
              setEmojiOpen(open);
            }}
          >
            <PopoverTrigger asChild>
              <Button variant="ghost" size="icon-sm" aria-label="Emoji" title="Emoji">
                <SmileIcon aria-hidden="true" />
              </Button>
            </PopoverTrigger>
            <PopoverContent side="top" align="start" data-hud="panel" onCloseAutoFocus={keepFieldFocus}>
              <EmojiPicker onPick={insertEmoji} />
            </PopoverContent>
          </Popover>
          <Button variant="ghost" size="icon-sm" aria-label="Mention someone" title="Mention someone" onMouseDown={keepFocus} onClick={mentionButton}>
            <AtSignIcon aria-hidden="true" />
          </Button>
          <span className="bv-composer-spacer" />
          <LengthCounter length={outgoing.length} />
          <div className="bv-send-group">
            <Button size="sm" aria-label="Send" title="Send" disabled={!canSend} onMouseDown={keepFocus} onClick={send}>
              <SendIcon aria-hidden="true" />
            </Button>
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button size="sm" aria-label="Schedule message" title="Schedule message" disabled={!canSchedule}>
                  <ClockIcon aria-hidden="true" />
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent side="top" align="end" onCloseAutoFocus={keepFieldFocus}>
                <DropdownMenuLabel>Schedule message</DropdownMenuLabel>
                {SCHEDULE_PRESETS.map((preset) => (
                  <DropdownMenuItem key={preset.label} onSelect={() => schedule(preset.at())}>
                    {preset.label}
                  </DropdownMenuItem>
                ))}
                <DropdownMenuSeparator />
                <DropdownMenuItem onSelect={() => setPickTimeOpen(true)}>Custom time…</DropdownMenuItem>
              </DropdownMenuContent>
            </DropdownMenu>
            <PickTimeDialog
              open={pickTimeOpen}
              onOpenChange={(open) => {
                setPickTimeOpen(open);
                if (!open) requestAnimationFrame(() => field.current?.focus());
              }}
              title="Schedule message"
              description="It is sent at the time you pick — if you can still write here then."
              confirm="Schedule message"
              onPick={schedule}
              clock24={displayPrefs.clock24}
            />
          </div>
        </div>
      </div>
    </div>
  );
}

/** A formatting button: pressing it never takes the focus from the field. */
function ToolButton({ label, title, icon, onPress }: { label: string; title?: string; icon: ReactNode; onPress(): void }) {
  return (
    <Button
      variant="ghost"
      size="icon-xs"
      aria-label={label}
      title={title ?? label}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onPress}
    >
      {icon}
    </Button>
  );
}
