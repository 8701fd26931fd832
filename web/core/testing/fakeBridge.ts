// A stand-in for ./bridge in tests: records every command, answers from
// per-command handlers, and keeps real event subscriptions that tests can
// count and feed.
//
//   vi.mock("./bridge", async () => (await import("./testing/fakeBridge")).fakeBridgeModule);
//   import { fakeBridge } from "./testing/fakeBridge";

import type { EventHandler, UnlistenFn } from "../bridge";

export type RecordedCall = {
  cmd: string;
  args?: Record<string, unknown>;
  bytes?: Uint8Array;
  headers?: Record<string, string>;
};

/** Answers one command: return a value to resolve, throw to reject with that value. */
export type CommandHandler = (call: RecordedCall) => unknown;

class FakeBridge {
  calls: RecordedCall[] = [];
  private handlers = new Map<string, CommandHandler>();
  private listeners = new Map<string, Map<number, EventHandler<unknown>>>();
  private nextId = 1;

  reset(): void {
    this.calls = [];
    this.handlers.clear();
    this.listeners.clear();
  }

  /** Sets how a command answers; unset commands resolve with null. */
  on(cmd: string, handler: CommandHandler): void {
    this.handlers.set(cmd, handler);
  }

  /** Makes a command resolve with a fixed value. */
  answer(cmd: string, value: unknown): void {
    this.on(cmd, () => value);
  }

  /** Makes a command reject with a fixed value (the host sends a string). */
  fail(cmd: string, reason: unknown): void {
    this.on(cmd, () => {
      throw reason;
    });
  }

  callsOf(cmd: string): RecordedCall[] {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  emit(event: string, payload: unknown): void {
    for (const [id, handler] of [...(this.listeners.get(event) ?? [])]) handler({ event, id, payload });
  }

  async run(call: RecordedCall): Promise<unknown> {
    this.calls.push(call);
    const handler = this.handlers.get(call.cmd);
    return handler ? await handler(call) : null;
  }

  subscribe(event: string, handler: EventHandler<unknown>): UnlistenFn {
    const id = this.nextId++;
    let map = this.listeners.get(event);
    if (!map) this.listeners.set(event, (map = new Map()));
    map.set(id, handler);
    return () => {
      map.delete(id);
    };
  }
}

export const fakeBridge = new FakeBridge();

async function toBytes(body: ArrayBuffer | Uint8Array | Blob): Promise<Uint8Array> {
  if (body instanceof Uint8Array) return body;
  if (body instanceof ArrayBuffer) return new Uint8Array(body);
  return new Uint8Array(await body.arrayBuffer());
}

/** The module shape of ./bridge, backed by `fakeBridge`. */
export const fakeBridgeModule = {
  invoke: (cmd: string, args?: Record<string, unknown>) => fakeBridge.run({ cmd, args: args ?? {} }),
  invokeRaw: async (cmd: string, body: ArrayBuffer | Uint8Array | Blob, headers: Record<string, string>) =>
    fakeBridge.run({ cmd, bytes: await toBytes(body), headers }),
  listen: async (event: string, handler: EventHandler<unknown>) => fakeBridge.subscribe(event, handler),
};
