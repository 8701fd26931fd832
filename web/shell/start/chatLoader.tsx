// The chat is a script of its own: the sign-in screen and the picker do not
// carry it. It starts loading as soon as somebody is signed in, so a chosen
// workspace rarely waits for it.

import { Component, lazy, type ReactNode } from "react";
import type { ChatRootProps } from "./ChatRoot";

type ChatModule = typeof import("./ChatRoot");

/** The chat's script could not be loaded. */
export class ChatLoadError extends Error {}

let loading: Promise<ChatModule> | null = null;

/** Starts (once) loading the chat; a failed load is tried again by the next call. */
export function loadChat(): Promise<ChatModule> {
  loading ??= import("./ChatRoot").catch((failure: unknown) => {
    loading = null;
    throw new ChatLoadError(failure instanceof Error ? failure.message : String(failure));
  });
  return loading;
}

let made = lazy(() => loadChat().then((m) => ({ default: m.ChatRoot })));

/** A fresh lazy view, after a failed load: React keeps a lazy component's failure for good. */
export function retryChat(): void {
  made = lazy(() => loadChat().then((m) => ({ default: m.ChatRoot })));
}

export function LazyChatRoot(props: ChatRootProps) {
  const View = made;
  return <View {...props} />;
}

type BoundaryProps = { fallback: (retry: () => void) => ReactNode; children: ReactNode };

/**
 * Shows the fallback when the chat's script cannot be loaded, with a way to
 * try again; any other failure goes on up as it would without it.
 */
export class ChatLoadBoundary extends Component<BoundaryProps, { failure: unknown }> {
  state: { failure: unknown } = { failure: null };

  static getDerivedStateFromError(failure: unknown): { failure: unknown } {
    return { failure };
  }

  private readonly retry = () => {
    retryChat();
    this.setState({ failure: null });
  };

  render(): ReactNode {
    const { failure } = this.state;
    if (failure === null) return this.props.children;
    if (!(failure instanceof ChatLoadError)) throw failure;
    return this.props.fallback(this.retry);
  }
}
