// Limits shared by the composer, the edit box and the call dialogs.

/** The longest message body, in characters. */
export const MESSAGE_LIMIT = 25_000;

/** Call lengths offered by the call dialogs, in minutes. */
export const CALL_LENGTHS: readonly number[] = [15, 30, 45, 60, 90];
