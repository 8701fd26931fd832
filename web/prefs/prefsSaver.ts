// The one way the client changes its preferences: the panes, the status
// dialog, the slash commands, the menus, starring, pause and focus all come
// through here.
//
// Saving field by field keeps screen and service agreeing however the
// answers come back: per field at most one request is out; a newer value
// waits, and only the newest waiting value is sent next, so the last change
// wins on both sides. The store shows the newest confirmed record overlaid by
// what is still pending. Answers to requests sent earlier never replace a
// newer record; they only confirm the fields they named. A failure drops its
// own change alone.

import { ApiError } from "../core/api";
import type { PauseChange } from "../core/apiClient";
import type { ChatDispatch } from "../core/chatActions";
import type { ChatState } from "../core/chatState";
import type { Preferences } from "../core/records";
import { toast } from "../ui/toast";
import type { PrefsPatch } from "./preferences";

/** "section.field" inside prefs, or one of the record's own "pausedUntil" and "focusUntil". */
type Field = string;

type Call = () => Promise<Preferences>;

interface Writer {
  left: number;
  failure: unknown;
  failed: boolean;
  failText: string;
  resolve: (ok: boolean) => void;
}

interface Pending {
  value: unknown;
  writers: Writer[];
  /** Pause and focus have their own request; prefs fields are sent as a PATCH. */
  call?: Call;
}

export interface PrefsSaverApi {
  updatePreferences: (change: Record<string, Record<string, unknown>>) => Promise<Preferences>;
  pause: (change: PauseChange) => Promise<Preferences>;
  focus: (minutes: number | null) => Promise<Preferences>;
}

export interface PrefsSaverOptions {
  api: PrefsSaverApi;
  getState: () => Pick<ChatState, "prefs">;
  dispatch: ChatDispatch;
  /** Shows a failure; the error toast unless a test listens. */
  onFailure?: (message: string) => void;
  now?: () => number;
}

export const SAVE_FAILED = "That did not save.";

// The service's own message when it gave one; a bare "Request failed (500)" says less than the fallback.
function failureText(failure: unknown, fallback: string): string {
  if (failure instanceof ApiError && failure.generic) return fallback;
  return failure instanceof Error && failure.message !== "" ? failure.message : fallback;
}

function readField(record: Preferences, field: Field): unknown {
  const dot = field.indexOf(".");
  if (dot < 0) return (record as unknown as Record<string, unknown>)[field];
  const section = record.prefs?.[field.slice(0, dot)];
  return typeof section === "object" && section !== null ? section[field.slice(dot + 1)] : undefined;
}

function withField(record: Preferences, field: Field, value: unknown): Preferences {
  const dot = field.indexOf(".");
  if (dot < 0) return { ...record, [field]: value };
  const name = field.slice(0, dot);
  const section = record.prefs?.[name];
  const kept: Record<string, unknown> = typeof section === "object" && section !== null ? { ...section } : {};
  // An answer without the field leaves it absent, as absent fields have their own readings.
  if (value === undefined) delete kept[field.slice(dot + 1)];
  else kept[field.slice(dot + 1)] = value;
  return { ...record, prefs: { ...record.prefs, [name]: kept } };
}

function fieldsOf(patch: PrefsPatch): Array<[Field, unknown]> {
  const out: Array<[Field, unknown]> = [];
  for (const [section, fields] of Object.entries(patch)) {
    if (!fields) continue;
    for (const [name, value] of Object.entries(fields)) out.push([`${section}.${name}`, value]);
  }
  return out;
}

function patchOf(fields: ReadonlyArray<[Field, unknown]>): Record<string, Record<string, unknown>> {
  const patch: Record<string, Record<string, unknown>> = {};
  for (const [field, value] of fields) {
    const dot = field.indexOf(".");
    const section = field.slice(0, dot);
    (patch[section] ??= {})[field.slice(dot + 1)] = value;
  }
  return patch;
}

export class PrefsSaver {
  private base: Preferences | null = null;
  /** The send number of the request whose answer is the base. */
  private baseSeq = 0;
  private seq = 0;
  /** Fields confirmed by their own answer that the base may not hold yet; `after` is the send number then. */
  private readonly settled = new Map<Field, { value: unknown; after: number }>();
  private readonly inFlight = new Map<Field, Pending>();
  private readonly waiting = new Map<Field, Pending>();
  private published: Preferences | null = null;

  constructor(private readonly o: PrefsSaverOptions) {}

  /** Changes prefs fields: resolves true once the service holds them (or a newer change replaced them). */
  set(patch: PrefsPatch, failText = SAVE_FAILED): Promise<boolean> {
    return this.write(fieldsOf(patch), undefined, failText);
  }

  /** Pauses notifications ({minutes}, {until}) or resumes them ({}). */
  pause(change: PauseChange, failText = SAVE_FAILED): Promise<boolean> {
    const now = this.o.now?.() ?? Date.now();
    let until: string | null = null;
    if ("minutes" in change && typeof change.minutes === "number") until = new Date(now + change.minutes * 60_000).toISOString();
    else if ("until" in change) until = new Date(change.until).toISOString();
    return this.write([["pausedUntil", until]], () => this.o.api.pause(change), failText);
  }

  /** Starts focus for some minutes, or ends it with null. */
  focus(minutes: number | null, failText = SAVE_FAILED): Promise<boolean> {
    const now = this.o.now?.() ?? Date.now();
    const until = minutes === null ? null : new Date(now + minutes * 60_000).toISOString();
    return this.write([["focusUntil", until]], () => this.o.api.focus(minutes), failText);
  }

  private write(fields: Array<[Field, unknown]>, call: Call | undefined, failText: string): Promise<boolean> {
    this.adoptOutsideRecord();
    if (this.base === null || fields.length === 0) return Promise.resolve(false);
    return new Promise<boolean>((resolve) => {
      const writer: Writer = { left: fields.length, failure: null, failed: false, failText, resolve };
      for (const [field, value] of fields) {
        const replaced = this.waiting.get(field);
        if (replaced) for (const w of replaced.writers) this.done(w, true);
        this.waiting.set(field, { value, writers: [writer], call });
      }
      this.publish();
      this.sendWaiting();
    });
  }

  /** A record put into the store by anybody else (the first load, a reload) becomes the confirmed one. */
  private adoptOutsideRecord(): void {
    const current = this.o.getState().prefs;
    if (current === null || current === this.published) return;
    this.base = current;
    this.baseSeq = this.seq;
    this.settled.clear();
    this.published = current;
  }

  private sendWaiting(): void {
    const patchFields: Array<[Field, Pending]> = [];
    for (const [field, pending] of this.waiting) {
      if (this.inFlight.has(field)) continue;
      this.waiting.delete(field);
      this.inFlight.set(field, pending);
      if (pending.call) this.send([[field, pending]], pending.call);
      else patchFields.push([field, pending]);
    }
    if (patchFields.length > 0) {
      const patch = patchOf(patchFields.map(([field, pending]) => [field, pending.value]));
      this.send(patchFields, () => this.o.api.updatePreferences(patch));
    }
  }

  private send(fields: Array<[Field, Pending]>, call: Call): void {
    const seq = ++this.seq;
    call().then(
      (record) => this.answered(seq, fields, record),
      (failure) => this.failed(fields, failure),
    );
  }

  private answered(seq: number, fields: Array<[Field, Pending]>, record: Preferences): void {
    this.adoptOutsideRecord();
    const valid = typeof record === "object" && record !== null && typeof record.prefs === "object" && record.prefs !== null;
    for (const [field, pending] of fields) {
      this.inFlight.delete(field);
      this.settled.set(field, { value: valid ? readField(record, field) : pending.value, after: this.seq });
    }
    if (valid && seq > this.baseSeq) {
      this.base = record;
      this.baseSeq = seq;
      // What was confirmed before this request went out, its record already holds.
      for (const [field, entry] of this.settled) if (entry.after < seq) this.settled.delete(field);
    }
    this.publish();
    for (const [, pending] of fields) for (const w of pending.writers) this.done(w, true);
    this.sendWaiting();
  }

  private failed(fields: Array<[Field, Pending]>, failure: unknown): void {
    this.adoptOutsideRecord();
    for (const [field] of fields) this.inFlight.delete(field);
    this.publish();
    for (const [, pending] of fields) for (const w of pending.writers) this.done(w, false, failure);
    this.sendWaiting();
  }

  private done(writer: Writer, ok: boolean, failure?: unknown): void {
    if (!ok && !writer.failed) {
      writer.failed = true;
      writer.failure = failure;
    }
    writer.left -= 1;
    if (writer.left > 0) return;
    if (writer.failed) (this.o.onFailure ?? toast.error)(failureText(writer.failure, writer.failText));
    writer.resolve(!writer.failed);
  }

  /** The screen's record: the confirmed one with what is still on its way laid over it. */
  private view(): Preferences | null {
    if (this.base === null) return null;
    let record = this.base;
    for (const [field, { value }] of this.settled) record = withField(record, field, value);
    for (const [field, { value }] of this.inFlight) record = withField(record, field, value);
    for (const [field, { value }] of this.waiting) record = withField(record, field, value);
    return record;
  }

  private publish(): void {
    const record = this.view();
    if (record === null) return;
    this.published = record;
    this.o.dispatch({ type: "prefs", prefs: record });
  }
}
