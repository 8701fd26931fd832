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

/** A body's JSON value, or the text itself when it is not JSON; null when empty. */
function bodyValue(text: string): unknown {
  if (text === "") return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

/**
 * The command's JSON answer; a failure rejects with the host's message text
 * when the body carries one, else with what the body holds (null when empty),
 * which is not a text, so callers fall back to their own fixed wording.
 */
async function answer<T>(response: Response): Promise<T> {
  const value = bodyValue(await response.text());
  if (!response.ok) throw value;
  return value as T;
}

function post(cmd: string, headers: RawHeaders, body: BodyInit): Promise<Response> {
  // A request that never reached the host rejects with the platform's own
  // error, which is not a text either.
  return fetch(IPC_BASE + encodeURIComponent(cmd), { method: "POST", headers, body });
}

/** Calls a host command with JSON arguments; rejects with the host's message string. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return answer<T>(await post(cmd, { "Content-Type": "application/json" }, JSON.stringify(args)));
}

/** Calls a host command with a raw byte body and its "x-" headers. */
export async function invokeRaw<T = unknown>(
  cmd: string,
  body: ArrayBuffer | Uint8Array<ArrayBuffer> | Blob,
  headers: RawHeaders,
): Promise<T> {
  return answer<T>(await post(cmd, { ...headers, "Content-Type": "application/octet-stream" }, body));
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
