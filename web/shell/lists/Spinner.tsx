import { LoaderCircle } from "lucide-react";
import { mergeClasses } from "../../ui/classes";
import "../signin/shell.css";

/** A small spinning ring for a running load. */
export function Spinner({ className, size = 14 }: { className?: string; size?: number }) {
  return (
    <span role="status" aria-label="Loading" className={mergeClasses("bv-spinner", className)}>
      <LoaderCircle aria-hidden="true" width={size} height={size} />
    </span>
  );
}
