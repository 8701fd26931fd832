// The page's side of the host bridge: commands go to the host as POSTs to
// the ipc scheme, events come back through a dispatch function the host
// calls in every web view.

export type EventPayload<T> = { event: string; id: number; payload: T };
export type EventHandler<T> = (event: EventPayload<T>) => void;
export type UnlistenFn = () => void;

type RawHeaders = Record<string, string>;

type EventHub = {
  emit: (event: string, payload: unknown) => void;
  subscribe: (fn: (event: string, payload: unknown) => void) => void;
};

declare global {
  interface Window {
    __VELMO_IPC__?: EventHub;
  }
}

const IPC_BASE = "ipc://localhost/";

function commandUrl(cmd: string): string {
  return IPC_BASE + encodeURIComponent(cmd);
}

async function answer<T>(response: Response): Promise<T> {
  const text = await response.text();
  let value: unknown = null;
  if (text !== "") {
    try {
      value = JSON.parse(text);
    } catch {
      value = text;
    }
  }
  if (!response.ok) {
    // The host answers a failure as one message string.
    throw typeof value === "string" ? value : JSON.stringify(value);
  }
  return value as T;
}

/** Calls a host command with JSON arguments; rejects with the host's message string. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  let response: Response;
  try {
    response = await fetch(commandUrl(cmd), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
    });
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
  return answer<T>(response);
}

/** Calls a host command with a raw byte body and its "x-" headers. */
export async function invokeRaw<T = unknown>(
  cmd: string,
  body: ArrayBuffer | Uint8Array<ArrayBuffer> | Blob,
  headers: RawHeaders,
): Promise<T> {
  let response: Response;
  try {
    response = await fetch(commandUrl(cmd), {
      method: "POST",
      headers: { ...headers, "Content-Type": "application/octet-stream" },
      body,
    });
  } catch (e) {
    throw e instanceof Error ? e.message : String(e);
  }
  return answer<T>(response);
}

const listeners = new Map<string, Map<number, EventHandler<unknown>>>();
let nextListenerId = 1;

function dispatch(event: string, payload: unknown): void {
  const handlers = listeners.get(event);
  if (!handlers) return;
  for (const [id, handler] of [...handlers]) {
    try {
      handler({ event, id, payload });
    } catch (e) {
      console.error(e);
    }
  }
}

// The host puts the hub into the page before any script runs; outside the
// host (tests, a plain browser) the bridge makes its own.
if (typeof window !== "undefined") {
  if (!window.__VELMO_IPC__) {
    const subscribers: ((event: string, payload: unknown) => void)[] = [];
    window.__VELMO_IPC__ = {
      emit: (event, payload) => subscribers.forEach((fn) => fn(event, payload)),
      subscribe: (fn) => subscribers.push(fn),
    };
  }
  window.__VELMO_IPC__.subscribe(dispatch);
}

/** Subscribes to a host event; the returned function ends the subscription. */
export async function listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const id = nextListenerId++;
  let handlers = listeners.get(event);
  if (!handlers) {
    handlers = new Map();
    listeners.set(event, handlers);
  }
  handlers.set(id, handler as EventHandler<unknown>);
  return () => {
    const current = listeners.get(event);
    current?.delete(id);
    if (current && current.size === 0) listeners.delete(event);
  };
}

/** For tests: delivers an event as the host would. */
export function emitForTest(event: string, payload: unknown): void {
  dispatch(event, payload);
}
