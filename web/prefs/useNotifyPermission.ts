import { useCallback, useEffect, useRef, useState } from "react";
import { askNotificationPermission, notificationPermission, type NotifyState } from "./notifyPermission";

export type NotifyPermission = {
  /** Null until first known. */
  state: NotifyState | null;
  ask: () => Promise<NotifyState>;
  check: () => Promise<NotifyState>;
};

/** The permission to notify, read on mount and again whenever the window gains focus. */
export function useNotifyPermission(): NotifyPermission {
  const [state, setState] = useState<NotifyState | null>(null);
  const mounted = useRef(true);
  // Only the latest question's answer counts.
  const asked = useRef(0);

  const settle = useCallback(async (question: Promise<NotifyState>) => {
    const n = ++asked.current;
    const answer = await question;
    if (mounted.current && n === asked.current) setState(answer);
    return answer;
  }, []);

  const check = useCallback(() => settle(notificationPermission()), [settle]);
  const ask = useCallback(() => settle(askNotificationPermission()), [settle]);

  useEffect(() => {
    mounted.current = true;
    void check();
    const onFocus = () => void check();
    window.addEventListener("focus", onFocus);
    return () => {
      mounted.current = false;
      window.removeEventListener("focus", onFocus);
    };
  }, [check]);

  return { state, ask, check };
}
