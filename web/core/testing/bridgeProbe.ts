// The page's real bridge and REST layer, bundled on their own for the
// end-to-end check in the real web view (e2e/bridge.test.mjs): each probe
// reports how a call settled, in plain JSON the test can read.
import { ApiError, apiCall, formUpload, hostFailure, UNREACHABLE } from "../api";
import { invoke } from "../bridge";

export type Settled = {
  ok: boolean;
  /** The answer, or the rejection's value when it is plain data. */
  value?: unknown;
  /** What kind of value the rejection was: "text", "null", "object", "error", … */
  kind?: string;
  failure?: { name: string; status?: number; message: string };
};

function kindOf(value: unknown): string {
  if (value === null) return "null";
  if (typeof value === "string") return "text";
  if (value instanceof Error) return "error";
  return typeof value;
}

async function settle(call: Promise<unknown>): Promise<Settled> {
  try {
    return { ok: true, value: await call };
  } catch (e) {
    const out: Settled = { ok: false, kind: kindOf(e) };
    if (e instanceof Error) {
      out.failure = { name: e.name, message: e.message, ...(e instanceof ApiError ? { status: e.status } : {}) };
    } else {
      out.value = e;
    }
    return out;
  }
}

export const probes = {
  invoke: (cmd: string, args: Record<string, unknown>) => settle(invoke(cmd, args)),
  apiCall: (path: string) => settle(apiCall("GET", path)),
  formUpload: (path: string) => settle(formUpload(path, new Blob([new Uint8Array([1, 2, 3])], { type: "image/png" }))),
  /** A real rejection of the host, read as apiCall, formUpload and uploadBlob read theirs. */
  hostFailure: (cmd: string, args: Record<string, unknown>) =>
    settle(
      invoke(cmd, args).then(
        () => undefined,
        (e: unknown) => Promise.reject(hostFailure(e, UNREACHABLE)),
      ),
    ),
};
