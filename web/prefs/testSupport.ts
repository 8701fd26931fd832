// Shared by the update views' tests: toasts recorded instead of shown.
//
//   const shown = vi.hoisted(() => [] as ShownToast[]);
//   vi.mock("../ui/toast", () => recordingToastModule(shown));

export type ShownToast = {
  kind: string;
  message: unknown;
  options?: {
    description?: unknown;
    action?: { label: unknown; onClick: (event: unknown) => void };
    duration?: number;
  };
};

export function recordingToastModule(shown: ShownToast[]) {
  const raise =
    (kind: string) =>
    (message: unknown, options?: ShownToast["options"]): string => {
      shown.push({ kind, message, options });
      return String(shown.length);
    };
  return {
    toast: {
      success: raise("success"),
      error: raise("error"),
      saved: raise("saved"),
      mail: raise("mail"),
      heavy: raise("heavy"),
      refused: raise("refused"),
      loading: raise("loading"),
      dismiss: () => {},
    },
  };
}

export const INFO = {
  version: "0.5.0",
  currentVersion: "0.4.1",
  notes: "Threads open beside the conversation.",
  date: "2025-06-02 9:00:00.0 +00:00:00",
};
