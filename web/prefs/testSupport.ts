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
    id?: string | number;
  };
  /** Taken away with `toast.dismiss`. */
  gone?: true;
};

/** The toasts on screen: shown, not taken away, and each id only in its latest form. */
export const onScreen = (shown: readonly ShownToast[]) =>
  shown.filter((t, i) => !t.gone && !shown.slice(i + 1).some((later) => later.options?.id !== undefined && later.options.id === t.options?.id));

export function recordingToastModule(shown: ShownToast[]) {
  const idOf = (t: ShownToast, i: number) => t.options?.id ?? String(i + 1);
  const raise =
    (kind: string) =>
    (message: unknown, options?: ShownToast["options"]): string | number => {
      shown.push({ kind, message, options });
      return idOf(shown[shown.length - 1], shown.length - 1);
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
      dismiss: (id?: string | number) => {
        shown.forEach((t, i) => {
          if (id === undefined || idOf(t, i) === id) t.gone = true;
        });
      },
    },
  };
}

export const INFO = {
  version: "0.5.0",
  currentVersion: "0.4.1",
  notes: "Threads open beside the conversation.",
  date: "2025-06-02 9:00:00.0 +00:00:00",
};
