// The store of one open workspace: the state and the reducer that changes
// it. Dispatching applies the action at once, so code after an await reads
// the latest state through `state`; views follow it through subscribe.

import type { ChatAction } from "./chatActions";
import { chatReducer } from "./chatReducer";
import type { ChatState } from "./chatState";

export class ChatStore {
  private current: ChatState;
  private readonly listeners = new Set<(state: ChatState, before: ChatState) => void>();

  constructor(initial: ChatState) {
    this.current = initial;
  }

  get state(): ChatState {
    return this.current;
  }

  readonly getState = (): ChatState => this.current;

  readonly dispatch = (action: ChatAction): void => {
    const before = this.current;
    const next = chatReducer(before, action);
    if (next === before) return;
    this.current = next;
    for (const listener of [...this.listeners]) listener(next, before);
  };

  /** Called after every change with the new and the previous state. */
  readonly subscribe = (listener: (state: ChatState, before: ChatState) => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };
}
