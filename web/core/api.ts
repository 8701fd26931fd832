// The REST road: every call goes to the host as `api_request`, which adds the
// token and hands back the raw status and body; the envelope is read here.

import { invoke, invokeRaw } from "./bridge";
import type { Workspace } from "./records";

export type HttpMethod = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

/** The host's answer to `api_request`, `api_form_upload` and `upload_finish`. */
export interface ApiReply {
  status: number;
  body: string;
}

/** Raised on the window for every 401; the app root signs the user out locally. */
export const UNAUTHORIZED_EVENT = "braskvelmo:unauthorized";

/** The fixed text of a call that could not reach the service through the host. */
export const UNREACHABLE = "Could not reach Torvane.";

/** The one error for everything that goes through the host to the service. */
export class ApiError extends Error {
  /** HTTP status, or 0 when the host failed, the service was out of reach or an upload was cancelled. */
  readonly status: number;
  /** The service's "error" field. */
  readonly code?: string;
  /**
   * The message is only the fixed "Request failed (<status>)": the service
   * said nothing of its own, so a caller with a sentence of its own for the
   * failure shows that instead.
   */
  readonly generic: boolean;

  constructor(status: number, message: string, code?: string, generic = false) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    if (code !== undefined) this.code = code;
    this.generic = generic;
  }
}

/** The error of a failed request whose answer carries no message. */
const requestFailed = (status: number, code?: string) => new ApiError(status, `Request failed (${status})`, code, true);

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Raises the ApiError for a non-2xx reply. */
export function apiFailure(status: number, bodyText: string): never {
  let message: string | undefined;
  let code: string | undefined;
  try {
    const parsed: unknown = JSON.parse(bodyText);
    if (isObject(parsed)) {
      if (typeof parsed.message === "string" && parsed.message !== "") message = parsed.message;
      if (typeof parsed.error === "string") code = parsed.error;
    }
  } catch {
    // A body that is not JSON keeps the generic message.
  }
  if (status === 401) window.dispatchEvent(new Event(UNAUTHORIZED_EVENT));
  throw message === undefined ? requestFailed(status, code) : new ApiError(status, message, code);
}

/**
 * Turns a host command's rejection into an ApiError with status 0: the host's
 * text when the rejection is one, else the caller's fixed sentence.
 */
export function hostFailure(reason: unknown, fallback: string): ApiError {
  return new ApiError(0, typeof reason === "string" && reason !== "" ? reason : fallback);
}

function replyData(reply: ApiReply): unknown {
  if (reply.status < 200 || reply.status >= 300) apiFailure(reply.status, reply.body);
  // A 2xx body that is not JSON rejects with the parser's own error.
  const parsed: unknown = reply.body === "" ? {} : JSON.parse(reply.body);
  return isObject(parsed) ? parsed.data : undefined;
}

/**
 * The host's answer when it is a whole reply: a status and the body's text.
 * Anything else (a reply missing its body, a status that is none) did not
 * arrive as the host wrote it, and is a failure, never an answer.
 */
function wholeReply(value: unknown): ApiReply {
  if (isObject(value) && typeof value.body === "string" && typeof value.status === "number") {
    const { status, body } = value;
    if (Number.isInteger(status) && status >= 100 && status <= 599) return { status, body };
  }
  throw new ApiError(0, UNREACHABLE);
}

async function request(method: HttpMethod, path: string, body: unknown): Promise<ApiReply> {
  let reply: unknown;
  try {
    reply = await invoke<unknown>("api_request", { method, path, body: body ?? null });
  } catch (e) {
    throw hostFailure(e, UNREACHABLE);
  }
  return wholeReply(reply);
}

/** Calls the service and answers the envelope's data. */
export async function apiCall<T = unknown>(method: HttpMethod, path: string, body?: unknown): Promise<T> {
  return replyData(await request(method, path, body)) as T;
}

/**
 * Calls the service for data of a known shape: a success whose data is not
 * of that shape (no data at all, or a page where a list belongs) fails like
 * any other request, with its status, instead of breaking the caller later.
 */
export async function apiCallShaped<T>(
  method: HttpMethod,
  path: string,
  isShape: (data: unknown) => data is T,
  body?: unknown,
): Promise<T> {
  const reply = await request(method, path, body);
  const data = replyData(reply);
  if (!isShape(data)) throw requestFailed(reply.status);
  return data;
}

/** Posts one picture as a multipart form through the host. */
export async function formUpload<T = unknown>(path: string, file: Blob): Promise<T> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let reply: unknown;
  try {
    reply = await invokeRaw<unknown>("api_form_upload", bytes, {
      "x-path": path,
      "x-content-type": file.type || "application/octet-stream",
    });
  } catch (e) {
    throw hostFailure(e, UNREACHABLE);
  }
  return replyData(wholeReply(reply)) as T;
}

// The host's path guard refuses any ".." in the whole path, query included, so
// dots inside query values travel as %2E; the service decodes them as usual.
function escapeDots(encoded: string): string {
  return encoded.replace(/\./g, "%2E");
}

/** Percent-encodes one query value. */
export function encodeQueryValue(value: unknown): string {
  return escapeDots(encodeURIComponent(String(value)));
}

function isPresent(value: unknown): boolean {
  return value !== undefined && value !== null && value !== "";
}

/** "?k=v&…" of the fields that hold a value, in insertion order; "" when none do. */
export function queryString(fields: Record<string, unknown>): string {
  const pairs = Object.entries(fields)
    .filter(([, value]) => isPresent(value))
    .map(([key, value]) => `${key}=${encodeQueryValue(value)}`);
  return pairs.length === 0 ? "" : "?" + pairs.join("&");
}

/** Form-encodes one value (spaces as "+"). */
function formValue(value: string): string {
  return escapeDots(new URLSearchParams([["v", value]]).toString().slice(2));
}

/** Form-encoded pairs joined with "&", without a leading "?". */
export function formQuery(pairs: Array<[string, string]>): string {
  return pairs.map(([key, value]) => `${key}=${formValue(value)}`).join("&");
}

/** The user's workspaces. */
export function listWorkspaces(): Promise<Workspace[]> {
  return apiCall<Workspace[]>("GET", "/workspaces");
}
