import { useEffect, useState } from "react";
import type { CustomStatus } from "../core/records";
import { activeStatus, msUntilStatusEnds } from "./status";

/**
 * The person's status while it shows. A status that ends while on screen
 * goes by itself: the view draws again at its end.
 */
export function useActiveStatus(person: { custom?: CustomStatus | null } | null | undefined): CustomStatus | null {
  const [, redraw] = useState(0);
  const custom = person?.custom ?? null;
  const until = custom?.until ?? null;
  useEffect(() => {
    const wait = msUntilStatusEnds([custom]);
    if (wait === null) return;
    const timer = setTimeout(() => redraw((n) => n + 1), wait + 1);
    return () => clearTimeout(timer);
    // Only a new end needs a new timer.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [until]);
  return activeStatus(person);
}
